// Everything of the platform base in one include.
#pragma once

#include "platform/base/afxmt.h"
#include "platform/base/codepage.h"
#include "platform/base/cstring.h"
#include "platform/base/handles.h"
#include "platform/base/state_dir.h"
#include "platform/base/sync.h"
#include "platform/base/systime.h"
#include "platform/base/thread.h"
#include "platform/base/winerror.h"
#include "platform/base/wintypes.h"
