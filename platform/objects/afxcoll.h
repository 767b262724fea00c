// Every collection class in one include.
#pragma once

#include "platform/objects/cmapstring.h"
#include "platform/objects/cobarray.h"
#include "platform/objects/coblist.h"
