// The standard controls (button, edit, static), the common controls'
// progress bar and their registration.
#pragma once

#include "platform/windows/winuser.h"

#define WC_BUTTON u"Button"
#define WC_EDIT u"Edit"
#define WC_STATIC u"Static"
#define PROGRESS_CLASS u"msctls_progress32"

struct INITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
};
typedef INITCOMMONCONTROLSEX* LPINITCOMMONCONTROLSEX;

#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_HOTKEY_CLASS 0x00000040
#define ICC_ANIMATE_CLASS 0x00000080

// Progress bar
#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04
#define PBS_MARQUEE 0x08
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
#define PBM_SETBARCOLOR (WM_USER + 9)
#define PBM_SETMARQUEE (WM_USER + 10)

struct PBRANGE {
  int iLow;
  int iHigh;
};

// FALSE for a structure whose size field is not 8; the classes themselves are
// registered at start-up either way.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
void InitCommonControls();

// Registers Button, Edit, Static and msctls_progress32 (idempotent).
void RegisterStandardControls();

// The process's clipboard text (an edit's copy, cut and paste use it).
CString GetClipboardText();
void SetClipboardText(const CString& text);
