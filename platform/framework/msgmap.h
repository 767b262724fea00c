// Command targets and message maps.
//
// A message map is a static table per class: (message, notification code,
// control id range) -> a small thunk that calls the class's handler with the
// message's parameters unpacked. Lookup walks from the object's most derived
// class to its bases; anything not found gets default processing.
#pragma once

#include "platform/objects/cobject.h"
#include "platform/windows/winuser.h"

class CCmdTarget;
class CWnd;

#define afx_msg

typedef BOOL (*AFX_MSG_THUNK)(CCmdTarget* target, WPARAM wParam, LPARAM lParam, LRESULT* result);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;
  UINT nID;
  UINT nLastID;
  AFX_MSG_THUNK pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

 public:
  CCmdTarget() = default;
  // Routes a command (WM_COMMAND's id and code) through this object's map.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // The wait cursor of the application, as one counted operation.
  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();

  // Finds the entry for (message, code, id) in this object's map chain.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message, UINT code, UINT id) const;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

#define DECLARE_MESSAGE_MAP()                     \
 protected:                                       \
  static const AFX_MSGMAP* GetThisMessageMap();   \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                  \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                             \
    typedef theClass ThisClass [[maybe_unused]];                                \
    typedef baseClass TheBaseClass;                                             \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                        \
  {0, 0, 0, 0, nullptr}};                                                        \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                            \
  }

#define AFX_THUNK(body) [](CCmdTarget* t_, WPARAM wParam, LPARAM lParam, LRESULT* r_) -> BOOL { \
  ThisClass* self_ = static_cast<ThisClass*>(t_);                                                \
  (void)self_;                                                                                   \
  (void)wParam;                                                                                  \
  (void)lParam;                                                                                  \
  (void)r_;                                                                                      \
  body;                                                                                          \
  return TRUE;                                                                                   \
}

// Commands and control notifications (WM_COMMAND).
// Handlers are named by member pointer: ON_BN_CLICKED(IDOK, &CMyDialog::OnOK).
#define ON_COMMAND(id, memberFxn) {WM_COMMAND, 0, (UINT)(id), (UINT)(id), AFX_THUNK((self_->*(memberFxn))())},
#define ON_CONTROL(code, id, memberFxn) {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id), AFX_THUNK((self_->*(memberFxn))())},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
// Any message to a handler LRESULT (WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn) {(UINT)(message), 0, 0, 0, AFX_THUNK(*r_ = (self_->*(memberFxn))(wParam, lParam))},
// A thread message (no window) to a handler void (WPARAM, LPARAM).
#define ON_THREAD_MESSAGE(message, memberFxn) {(UINT)(message), 0, 0, 0, AFX_THUNK((self_->*(memberFxn))(wParam, lParam))},

// Window messages with their unpacked parameters.
#define ON_WM_CREATE() {WM_CREATE, 0, 0, 0, AFX_THUNK(*r_ = self_->OnCreate(reinterpret_cast<CREATESTRUCT*>(lParam)))},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, AFX_THUNK(self_->OnDestroy())},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, AFX_THUNK(self_->OnClose())},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, AFX_THUNK(self_->OnPaint())},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, AFX_THUNK(self_->OnTimer(static_cast<UINT_PTR>(wParam)))},
#define ON_WM_SIZE() {WM_SIZE, 0, 0, 0, AFX_THUNK(self_->OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)))},
#define ON_WM_SYSCOMMAND() {WM_SYSCOMMAND, 0, 0, 0, AFX_THUNK(self_->OnSysCommand(static_cast<UINT>(wParam), lParam))},
#define ON_WM_QUERYDRAGICON() {WM_QUERYDRAGICON, 0, 0, 0, AFX_THUNK(*r_ = reinterpret_cast<LRESULT>(self_->OnQueryDragIcon()))},
#define ON_WM_SETFOCUS() {WM_SETFOCUS, 0, 0, 0, AFX_THUNK(self_->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))))},
#define ON_WM_KILLFOCUS() {WM_KILLFOCUS, 0, 0, 0, AFX_THUNK(self_->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))))},
#define ON_WM_ERASEBKGND() {WM_ERASEBKGND, 0, 0, 0, AFX_THUNK(*r_ = self_->OnEraseBkgnd(reinterpret_cast<HDC>(wParam)))},
#define ON_WM_SHOWWINDOW() {WM_SHOWWINDOW, 0, 0, 0, AFX_THUNK(self_->OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)))},
#define ON_WM_ACTIVATE() {WM_ACTIVATE, 0, 0, 0, AFX_THUNK(self_->OnActivate(LOWORD(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam)))},
#define ON_WM_CHAR() {WM_CHAR, 0, 0, 0, AFX_THUNK(self_->OnChar(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)))},
#define ON_WM_KEYDOWN() {WM_KEYDOWN, 0, 0, 0, AFX_THUNK(self_->OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)))},
#define ON_WM_LBUTTONDOWN() {WM_LBUTTONDOWN, 0, 0, 0, AFX_THUNK(self_->OnLButtonDown(static_cast<UINT>(wParam), POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}))},
