// A framework program with one top-level window that closes politely: on
// WM_CLOSE it destroys its window and ends with exit code 7.
#include "platform/framework/afxwin.h"

namespace {

LRESULT HelperProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(7);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

class CWindowHelperApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    WNDCLASS wc{};
    wc.lpfnWndProc = HelperProc;
    wc.lpszClassName = u"WindowHelper";
    RegisterClass(&wc);
    HWND hwnd = CreateWindowEx(0, u"WindowHelper", u"Window helper", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 0, 0,
                               120, 60, nullptr, nullptr, nullptr, nullptr);
    if (hwnd == nullptr) return FALSE;
    while (GetMessage(&m_msgCur, nullptr, 0, 0)) DispatchMessage(&m_msgCur);
    // The quit message's code becomes the exit code.
    return FALSE;
  }
};

CWindowHelperApp theApp;
