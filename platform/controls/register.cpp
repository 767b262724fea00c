// Registration of the control classes and the process clipboard.
#include <mutex>

#include "platform/controls/commctrl.h"

// Registers the four control classes once per process, however many callers ask, and keeps the
// clipboard as a single string that is read and written under one lock.
void RegisterButtonClass();
void RegisterEditClass();
void RegisterStaticClass();
void RegisterProgressClass();

void RegisterStandardControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterButtonClass();
    RegisterEditClass();
    RegisterStaticClass();
    RegisterProgressClass();
  });
}

namespace {
// Dialog templates name these classes, so they exist from start-up on.
const bool g_registered = (RegisterStandardControls(), true);

struct Clipboard {
  std::mutex mutex;
  CString text;
};
// Created on first use and never deleted, so the clipboard still works for code that runs while
// static objects are being destroyed at exit.
Clipboard& Clip() {
  static Clipboard* c = new Clipboard;
  return *c;
}
}  // namespace

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  RegisterStandardControls();
  return init != nullptr && init->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

void InitCommonControls() { RegisterStandardControls(); }

CString GetClipboardText() {
  std::lock_guard<std::mutex> lock(Clip().mutex);
  return Clip().text;
}

void SetClipboardText(const CString& text) {
  std::lock_guard<std::mutex> lock(Clip().mutex);
  Clip().text = text;
}
