// Window classes, window creation and destruction, window data and text.
#include <algorithm>
#include <atomic>
#include <map>
#include <unistd.h>

#include "platform/base/codepage.h"
#include "platform/base/thread.h"
#include "platform/base/winerror.h"
#include "platform/windows/foreign_windows.h"
#include "platform/windows/queue.h"
#include "platform/windows/wm_internal.h"

namespace wm {
namespace {

// Keeps the process's windows, the ordered list of top-level handles and the class registry behind
// one recursive lock, and builds the window calls on them. Handles are resolved through Get, whose
// shared pointer keeps a window object usable even after its table entry is erased. CreateWindowEx
// enters a window in the tables first and then sends WM_NCCREATE and WM_CREATE; DestroyWindow
// marks the whole tree, sends the farewell messages and unlinks last. Lists are copied under the
// lock and walked after it is released wherever window procedures or callbacks run, since those
// may create or destroy windows.
struct State {
  std::recursive_mutex mutex;
  std::unordered_map<uintptr_t, WndPtr> windows;
  std::vector<HWND> topLevel;
  std::map<std::u16string, std::shared_ptr<WndClass>> classes;
  // Handle value for the next window; it grows by 4 per window and is not wound back, so a
  // destroyed window's handle is not handed out again soon.
  uintptr_t next = 0x10010;
};

// Never destroyed: windows outlive every program object at exit.
State& S() {
  static State* s = new State;
  return *s;
}

std::u16string Upper(std::u16string s) {
  for (auto& c : s) c = ToUpperWide(c);
  return s;
}

// Gives the registry key of a class name. Names are upper-cased, so lookup ignores case; an
// integer name such as 32770 becomes "#32770", the same key that the string "#32770" yields.
std::u16string ClassKey(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return u"#" + Utf8ToWide(std::to_string(reinterpret_cast<uintptr_t>(name)));
  return Upper(name);
}

// Window whose creation messages are running on this thread. It is per thread because several
// threads may create windows at once.
thread_local HWND t_creating = nullptr;
WindowCreateHook g_createHook = nullptr;
// Atomic because it is read without the window system lock.
std::atomic<const ForeignWindowService*> g_foreign{nullptr};
// Used up only when a service is installed, so top-level windows made before that do not consume
// the one call.
std::once_flag g_firstTopLevel;

}  // namespace

// The mutex must be recursive: code that already holds it calls Get, TopOf and similar helpers,
// which lock it again on the same thread.
std::recursive_mutex& Lock() { return S().mutex; }

// Returns null for an unknown handle. With includeDying false, a window that DestroyWindow has
// already marked counts as unknown too, although its entry exists until Unlink.
WndPtr Get(HWND hwnd, bool includeDying) {
  Guard g(Lock());
  auto it = S().windows.find(reinterpret_cast<uintptr_t>(hwnd));
  if (it == S().windows.end()) return nullptr;
  if (!includeDying && it->second->destroying) return nullptr;
  return it->second;
}

// Hands out the live vector, not a copy, so a caller must hold Lock() for as long as it uses the
// reference.
std::vector<HWND>& TopLevel() { return S().topLevel; }

// Climbs parent links to the first window that is not a child. If a parent can no longer be found,
// the last window reached is returned; null in gives null out.
WndPtr TopOf(const WndPtr& w) {
  Guard g(Lock());
  WndPtr cur = w;
  while (cur != nullptr && cur->child()) {
    WndPtr p = Get(cur->parent);
    if (p == nullptr) break;
    cur = p;
  }
  return cur;
}

// Space between a window's outer rectangle and its client area. Child windows have none here,
// whatever border styles they carry. WS_CAPTION consists of several bits, so the caption test
// compares against the full mask: WS_BORDER alone makes a frame but no caption row.
RECT FrameInsets(const Wnd& w) {
  if (w.child()) return RECT{0, 0, 0, 0};
  bool framed = (w.style & (WS_CAPTION | WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) != 0 ||
                (w.exStyle & WS_EX_DLGMODALFRAME) != 0;
  if (!framed) return RECT{0, 0, 0, 0};
  // One text cell of frame at the sides and the bottom, the caption on top:
  // a character display draws the frame as box characters.
  int top = (w.style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : GetSystemMetrics(SM_CYDLGFRAME);
  return RECT{GetSystemMetrics(SM_CXDLGFRAME), top, GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME)};
}

// A child's rect is relative to its parent's client area, so origins are summed up the chain. With
// insets of 1 at the left and top, a top-level window at (10,5) has its client origin at (11,6),
// and a child at (3,2) in it has (14,8).
POINT ClientOriginScreen(const Wnd& w) {
  Guard g(Lock());
  RECT insets = FrameInsets(w);
  POINT p{w.rect.left + insets.left, w.rect.top + insets.top};
  if (w.child()) {
    if (WndPtr parent = Get(w.parent)) {
      POINT o = ClientOriginScreen(*parent);
      p.x += o.x;
      p.y += o.y;
    }
  }
  return p;
}

// Outer rectangle on the screen: the window's own frame is included, and only the parent's client
// origin is added.
RECT ScreenRect(const Wnd& w) {
  Guard g(Lock());
  RECT r = w.rect;
  if (w.child()) {
    if (WndPtr parent = Get(w.parent)) {
      POINT o = ClientOriginScreen(*parent);
      OffsetRect(&r, o.x, o.y);
    }
  }
  return r;
}

// A child counts as visible only if its whole parent chain is; a child whose parent is gone is
// not. An owner's visibility plays no part.
bool ReallyVisible(const Wnd& w) {
  Guard g(Lock());
  if (!w.visibleFlag()) return false;
  if (!w.child()) return true;
  WndPtr p = Get(w.parent);
  return p != nullptr && ReallyVisible(*p);
}

// Copies the procedure pointer under the lock and calls it after releasing this guard, so a slow
// or re-entrant procedure does not hold up other threads. An unknown window yields 0, which
// CreateWindowEx reads as a refused WM_NCCREATE.
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc;
  {
    Guard g(Lock());
    WndPtr w = Get(hwnd);
    if (w == nullptr) return 0;
    proc = w->proc;
  }
  return proc != nullptr ? proc(hwnd, message, wParam, lParam) : 0;
}

}  // namespace wm

using namespace wm;

UINT RegisterClass(const WNDCLASS* wc) {
  if (wc == nullptr || wc->lpszClassName == nullptr || wc->lpfnWndProc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Guard g(Lock());
  std::u16string key = ClassKey(wc->lpszClassName);
  if (S().classes.count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_shared<WndClass>();
  // The name keeps its original case for GetClassName, while the key is upper-cased. It is copied
  // because the caller's string may not outlive this call.
  c->name = IS_INTRESOURCE(wc->lpszClassName) ? key : std::u16string(wc->lpszClassName);
  c->proc = wc->lpfnWndProc;
  c->style = wc->style;
  // A negative count is treated as none, which keeps the slot calculation in CreateWindowEx from
  // going below zero.
  c->cbWndExtra = std::max(wc->cbWndExtra, 0);
  c->instance = wc->hInstance;
  c->icon = wc->hIcon;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  S().classes[key] = c;
  static std::atomic<UINT> atom{0xC000};
  // Returned numbers start at 0xC000 and count up, so a successful registration differs from the 0
  // of a failure.
  return atom++;
}

// Existing windows hold their own shared pointer to the class, so they keep working after it
// leaves the registry; only new lookups fail.
BOOL UnregisterClass(LPCWSTR name, HINSTANCE) {
  Guard g(Lock());
  return S().classes.erase(ClassKey(name)) ? TRUE : FALSE;
}

BOOL GetClassInfo(HINSTANCE, LPCWSTR name, WNDCLASS* wc) {
  Guard g(Lock());
  auto it = S().classes.find(ClassKey(name));
  if (it == S().classes.end() || wc == nullptr) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // The returned name points into the registered class object rather than into a copy, so it lives
  // only as long as that object does.
  const WndClass& c = *it->second;
  *wc = WNDCLASS{c.style, c.proc, 0, c.cbWndExtra, c.instance, c.icon, c.cursor, c.background, nullptr,
                 c.name.c_str()};
  return TRUE;
}

// Copies at most count - 1 characters and terminates them: "Button" with count 4 gives "But" and
// returns 3. The result excludes the terminator.
int GetClassName(HWND hwnd, LPWSTR buffer, int count) {
  WndPtr w = Get(hwnd);
  if (w == nullptr || buffer == nullptr || count <= 0) return 0;
  int n = std::min<int>(static_cast<int>(w->cls->name.size()), count - 1);
  std::copy_n(w->cls->name.begin(), n, buffer);
  buffer[n] = 0;
  return n;
}

HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
  auto w = std::make_shared<Wnd>();
  {
    Guard g(Lock());
    auto it = S().classes.find(ClassKey(className));
    if (it == S().classes.end()) {
      SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
      return nullptr;
    }
    // A parent already being destroyed is refused; a window added to it now would miss the marking
    // pass in DestroyWindow.
    WndPtr parentWnd = parent != nullptr ? Get(parent, false) : nullptr;
    if (parent != nullptr && parentWnd == nullptr) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    if ((style & WS_CHILD) && parentWnd == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    w->cls = it->second;
    w->proc = w->cls->proc;
    // WM_CREATE sees the window visible only after creation finished.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->thread = GetCurrentThreadId();
    w->instance = instance;
    // Extra bytes are kept as LONG_PTR slots, rounded up plus one spare. With 8-byte slots, 10
    // bytes give (10 + 7) / 8 + 1 = 3 slots, and 0 bytes still give 1.
    w->extra.assign((w->cls->cbWndExtra + sizeof(LONG_PTR) - 1) / sizeof(LONG_PTR) + 1, 0);
    w->text = windowName != nullptr ? windowName : u"";
    // The default marker in x replaces both coordinates, and the one in width replaces both sizes;
    // y and height are not tested on their own.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 200;
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    w->handle = reinterpret_cast<HWND>(S().next);
    S().next += 4;
    if (style & WS_CHILD) {
      w->parent = parent;
      w->id = reinterpret_cast<UINT_PTR>(menuOrId);
      parentWnd->children.push_back(w->handle);  // new controls go to the bottom: tab order = creation order
    } else {
      // The owner of a top-level window is always a top-level window.
      WndPtr owner = parentWnd != nullptr ? TopOf(parentWnd) : nullptr;
      w->owner = owner != nullptr ? owner->handle : nullptr;
      auto& top = S().topLevel;
      auto pos = top.begin();
      // Topmost windows form the front of the list. A topmost window goes to the very front, an
      // ordinary one just behind that group: with T1, T2, A in the list it lands between T2 and A.
      if (!(exStyle & WS_EX_TOPMOST))
        while (pos != top.end() && (Get(*pos)->exStyle & WS_EX_TOPMOST)) ++pos;
      top.insert(pos, w->handle);
    }
    // The window must be in the table before any message is sent, because CallProc and the
    // procedures themselves look it up by handle.
    S().windows[reinterpret_cast<uintptr_t>(w->handle)] = w;
  }
  HWND hwnd = w->handle;
  if (!(style & WS_CHILD)) {
    if (const ForeignWindowService* foreign = g_foreign.load())
      std::call_once(g_firstTopLevel, foreign->firstTopLevelWindow);
  }
  queue::EnsureQueue();
  DWORD initialStyle = style;
  CREATESTRUCT cs{param, instance, menuOrId, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                  className, exStyle};
  // A procedure may create further windows during WM_CREATE, so the outer value is saved here and
  // put back afterwards.
  HWND previousCreating = t_creating;
  t_creating = hwnd;
  if (g_createHook != nullptr) g_createHook(hwnd);
  // The two messages fail differently: WM_NCCREATE by returning 0, in which case WM_CREATE is not
  // sent, and WM_CREATE only by returning -1.
  bool ok = CallProc(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) != 0 &&
            CallProc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) != -1;
  t_creating = previousCreating;
  if (!ok) {
    // The window is already linked, so it goes through full destruction. The error is set
    // afterwards because DestroyWindow and the handlers may overwrite it.
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The procedure may have destroyed its own window while handling the creation messages.
  if (!IsWindow(hwnd)) return nullptr;
  if (initialStyle & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  NotifyChanged();
  return hwnd;
}

namespace {

// Sends WM_DESTROY from the top down. The children are read after the parent's handler has run, so
// changes it made to the list are respected.
void SendDestroy(HWND hwnd) {
  CallProc(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  {
    Guard g(Lock());
    if (WndPtr w = Get(hwnd)) children = w->children;
  }
  for (HWND c : children) SendDestroy(c);
}

// Sends WM_NCDESTROY from the bottom up, so a window gets it after its children did.
void SendNcDestroy(HWND hwnd) {
  std::vector<HWND> children;
  {
    Guard g(Lock());
    if (WndPtr w = Get(hwnd)) children = w->children;
  }
  for (HWND c : children) SendNcDestroy(c);
  CallProc(hwnd, WM_NCDESTROY, 0, 0);
}

// Removes a window and its descendants from the tables without sending messages.
void Unlink(HWND hwnd) {
  Guard g(Lock());
  WndPtr w = Get(hwnd);
  if (w == nullptr) return;
  // Iterates over a copy because each nested call erases its handle from this window's child list.
  for (HWND c : std::vector<HWND>(w->children)) Unlink(c);
  if (w->child()) {
    if (WndPtr p = Get(w->parent)) std::erase(p->children, hwnd);
  } else {
    std::erase(S().topLevel, hwnd);
  }
  queue::DropWindowTimers(w->thread, hwnd);
  S().windows.erase(reinterpret_cast<uintptr_t>(hwnd));
}

}  // namespace

// Only the creating thread may destroy a window. A second call from a handler during destruction
// fails, because the first lookup ignores windows already marked.
BOOL DestroyWindow(HWND hwnd) {
  WndPtr w = Get(hwnd, false);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->thread != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Owned windows go first.
  std::vector<HWND> owned;
  {
    Guard g(Lock());
    for (HWND t : S().topLevel)
      if (Get(t)->owner == hwnd) owned.push_back(t);
  }
  // Done outside the lock, since each call runs window procedures.
  for (HWND o : owned) DestroyWindow(o);
  if (IsWindowVisible(hwnd)) SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  OnWindowDestroying(hwnd);
  {
    Guard g(Lock());
    // Marks the whole tree before the first WM_DESTROY, so no handler can start a separate
    // destruction of a child or attach a new window to the tree.
    std::vector<HWND> stack{hwnd};
    while (!stack.empty()) {
      WndPtr cur = Get(stack.back());
      stack.pop_back();
      if (cur == nullptr) continue;
      cur->destroying = true;
      stack.insert(stack.end(), cur->children.begin(), cur->children.end());
    }
  }
  SendDestroy(hwnd);
  SendNcDestroy(hwnd);
  // The local w keeps the object alive, so its style and parent can still be read below.
  Unlink(hwnd);
  // A child's disappearance shows the parent's background again.
  if (w->child()) Invalidate(w->parent, true);
  NotifyChanged();
  return TRUE;
}

void wm_internal_DropThreadWindows(DWORD thread) {
  // The thread is gone: its windows vanish without messages.
  std::vector<HWND> doomed;
  {
    // Collects only the roots of the thread's trees: top-level windows, and children whose parent
    // is missing or belongs to another thread. Unlink takes the descendants along, so listing them
    // would be redundant.
    Guard g(Lock());
    for (auto& [h, w] : S().windows)
      if (w->thread == thread && (!w->child() || Get(w->parent) == nullptr || Get(w->parent)->thread != thread))
        doomed.push_back(w->handle);
  }
  for (HWND h : doomed) {
    OnWindowDestroying(h);
    Unlink(h);
  }
  if (!doomed.empty()) NotifyChanged();
}

BOOL IsWindow(HWND hwnd) { return Get(hwnd) != nullptr ? TRUE : FALSE; }

// True at any depth, but not for the window itself. The climb ends at the first non-child window,
// so an owner does not count as a parent.
BOOL IsChild(HWND parent, HWND hwnd) {
  Guard g(Lock());
  WndPtr w = Get(hwnd);
  while (w != nullptr && w->child()) {
    if (w->parent == parent) return TRUE;
    w = Get(w->parent);
  }
  return FALSE;
}

HWND GetParent(HWND hwnd) {
  WndPtr w = Get(hwnd);
  if (w == nullptr) return nullptr;
  return w->child() ? w->parent : w->owner;
}

// Works on child windows only. The child goes to the end of the new parent's list, even if the
// parent is unchanged, and its rect stays as it was, now measured from the new parent's client
// area.
HWND SetParent(HWND hwnd, HWND parent) {
  Guard g(Lock());
  WndPtr w = Get(hwnd);
  WndPtr p = Get(parent);
  if (w == nullptr || !w->child() || p == nullptr) return nullptr;
  HWND old = w->parent;
  if (WndPtr op = Get(old)) std::erase(op->children, hwnd);
  p->children.push_back(hwnd);
  w->parent = parent;
  NotifyChanged();
  return old;
}

HWND GetAncestorTopLevel(HWND hwnd) {
  WndPtr t = TopOf(Get(hwnd));
  return t != nullptr ? t->handle : nullptr;
}

// Siblings of a child come from its parent's list, those of other windows from the top-level list.
// In A, B, C the next after B is C, and both the next after C and the previous before A are null.
HWND GetWindow(HWND hwnd, UINT command) {
  Guard g(Lock());
  WndPtr w = Get(hwnd);
  if (w == nullptr) return nullptr;
  if (command == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (command == GW_OWNER) return w->child() ? nullptr : w->owner;
  const std::vector<HWND>* list = &S().topLevel;
  if (w->child()) {
    WndPtr p = Get(w->parent);
    if (p == nullptr) return nullptr;
    list = &p->children;
  }
  auto it = std::find(list->begin(), list->end(), hwnd);
  switch (command) {
    case GW_HWNDFIRST: return list->front();
    case GW_HWNDLAST: return list->back();
    case GW_HWNDNEXT: return (it == list->end() || it + 1 == list->end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == list->begin() || it == list->end()) ? nullptr : *(it - 1);
  }
  return nullptr;
}

HWND GetDesktopWindow() { return nullptr; }

// Foreign handles are answered by the installed service and do not touch the local table. When a
// local window is unknown, the result is 0 and processId is left unwritten.
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  if (IsForeignWindowHandle(hwnd)) {
    const ForeignWindowService* foreign = g_foreign.load();
    return foreign != nullptr ? foreign->owner(hwnd, processId) : 0;
  }
  WndPtr w = Get(hwnd);
  if (w == nullptr) return 0;
  if (processId != nullptr) *processId = static_cast<DWORD>(::getpid());
  return w->thread;
}

// Local windows come first, then foreign ones. The list is a snapshot and the callback runs
// unlocked, so each local handle is checked again in case an earlier callback destroyed it. FALSE
// means the callback stopped the walk.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
  std::vector<HWND> list;
  {
    Guard g(Lock());
    list = S().topLevel;
  }
  for (HWND h : list)
    if (IsWindow(h) && !proc(h, param)) return FALSE;
  if (const ForeignWindowService* foreign = g_foreign.load()) {
    std::vector<HWND> others;
    foreign->enumerate(&others);
    for (HWND h : others)
      if (!proc(h, param)) return FALSE;
  }
  return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
  std::vector<HWND> list;
  {
    Guard g(Lock());
    WndPtr p = Get(parent);
    if (p == nullptr) return FALSE;
    // Children are pushed in reverse so that the first one is popped first, giving each window
    // before its own descendants. For A with child A1, followed by B, the order is A, A1, B.
    std::vector<HWND> stack(p->children.rbegin(), p->children.rend());
    while (!stack.empty()) {
      HWND h = stack.back();
      stack.pop_back();
      list.push_back(h);
      if (WndPtr c = Get(h)) stack.insert(stack.end(), c->children.rbegin(), c->children.rend());
    }
  }
  for (HWND h : list)
    if (IsWindow(h) && !proc(h, param)) return FALSE;
  return TRUE;
}

// A null class or title matches everything. Classes compare without case through ClassKey, titles
// exactly and against the stored text, without sending WM_GETTEXT. The first match in list order
// wins.
HWND FindWindow(LPCWSTR className, LPCWSTR windowName) {
  Guard g(Lock());
  for (HWND h : S().topLevel) {
    WndPtr w = Get(h, false);
    if (w == nullptr) continue;
    if (className != nullptr && ClassKey(className) != ClassKey(w->cls->name.c_str())) continue;
    if (windowName != nullptr && w->text != windowName) continue;
    return h;
  }
  return nullptr;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  Guard g(Lock());
  WndPtr w = Get(hwnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->child() ? w->parent : w->owner);
    case GWLP_ID: return static_cast<LONG_PTR>(w->id);
    // Passing through LONG sign-extends the value, so a style with the top bit set, such as
    // WS_POPUP, comes back negative.
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_USERDATA: return w->userData;
  }
  // Other indexes are byte offsets into the extra slots: with 8-byte slots, offset 8 reads slot 1.
  // Unhandled negative indexes are refused.
  if (index < 0 || static_cast<size_t>(index) / sizeof(LONG_PTR) >= w->extra.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return w->extra[index / sizeof(LONG_PTR)];
}

// Returns the previous value. Most cases return straight from the switch; the two style cases
// break out of it, because they change how the window looks and need a repaint.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  LONG_PTR old = 0;
  bool changed = false;
  {
    Guard g(Lock());
    WndPtr w = Get(hwnd);
    if (w == nullptr) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    switch (index) {
      case GWLP_WNDPROC:
        // The old procedure is returned so that a replacement can pass messages on to it.
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
      case GWLP_ID:
        old = static_cast<LONG_PTR>(w->id);
        w->id = static_cast<UINT_PTR>(value);
        return old;
      case GWL_STYLE:
        old = static_cast<LONG>(w->style);
        // Visibility and enabling change only through their own operations.
        w->style = (static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_DISABLED)) | (w->style & (WS_VISIBLE | WS_DISABLED));
        changed = true;
        break;
      case GWL_EXSTYLE:
        old = static_cast<LONG>(w->exStyle);
        w->exStyle = static_cast<DWORD>(value);
        changed = true;
        break;
      case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
      case GWLP_HWNDPARENT:
        old = reinterpret_cast<LONG_PTR>(w->owner);
        if (!w->child()) w->owner = reinterpret_cast<HWND>(value);
        return old;
      default:
        if (index < 0 || static_cast<size_t>(index) / sizeof(LONG_PTR) >= w->extra.size()) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return 0;
        }
        old = w->extra[index / sizeof(LONG_PTR)];
        w->extra[index / sizeof(LONG_PTR)] = value;
        return old;
    }
  }
  if (changed) {
    Invalidate(hwnd, true);
    NotifyChanged();
  }
  return old;
}

int GetDlgCtrlID(HWND hwnd) { return static_cast<int>(GetWindowLongPtr(hwnd, GWLP_ID)); }

// Reads the stored text directly, whereas GetWindowText sends WM_GETTEXT and lets the procedure
// decide the answer. An unknown window gives an empty string.
CString InternalGetWindowText(HWND hwnd) {
  Guard g(Lock());
  WndPtr w = Get(hwnd);
  return w != nullptr ? CString(w->text) : CString();
}

// Stores the text without sending WM_SETTEXT and requests a repaint. Null text is stored as empty.
void InternalSetWindowText(HWND hwnd, LPCWSTR text) {
  {
    Guard g(Lock());
    WndPtr w = Get(hwnd);
    if (w == nullptr) return;
    w->text = text != nullptr ? text : u"";
  }
  Invalidate(hwnd, true);
  NotifyChanged();
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

int GetWindowText(HWND hwnd, LPWSTR buffer, int count) {
  if (buffer == nullptr || count <= 0) return 0;
  // Leaves a valid empty string in the buffer if the message goes unanswered.
  buffer[0] = 0;
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(buffer)));
}

BOOL SetWindowText(HWND hwnd, LPCWSTR text) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}

// Null unless this thread is inside the creation messages of CreateWindowEx; with nested creations
// it is the innermost window.
HWND wm_internal_CreatingWindow() { return t_creating; }

// The hook runs on the creating thread, after the window is in the table and before WM_NCCREATE.
// Null turns it off.
void SetWindowCreateHook(WindowCreateHook hook) { g_createHook = hook; }

// Only the pointer is kept, so the service object must outlive its use here.
void SetForeignWindowService(const ForeignWindowService* service) { g_foreign = service; }

BOOL wm::PostForeignMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const ForeignWindowService* foreign = g_foreign.load();
  if (foreign == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return foreign->post(hwnd, message, wParam, lParam);
}
