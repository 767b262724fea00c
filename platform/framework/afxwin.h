// The application framework: command targets and message maps, windows,
// dialogs, the control classes, user-interface threads and the application.
#pragma once

#include "platform/base/afxmt.h"
#include "platform/base/cstring.h"
#include "platform/controls/commctrl.h"
#include "platform/framework/msgmap.h"
#include "platform/framework/cwnd.h"
#include "platform/framework/afxgdi.h"
#include "platform/framework/cdialog.h"
#include "platform/framework/afxctrls.h"
#include "platform/framework/cwinthread.h"
#include "platform/framework/cwinapp.h"
