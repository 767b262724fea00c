// The manager's list of progress dialogs: registration, cascaded placement,
// hiding and raising. Every operation here holds the window-list lock and no
// stack lock.
#include <atomic>

#include "progress/progress_dlg.h"
#include "progress/progress_manager.h"

namespace {

// Caption height and screen size, read once per process at the first placement.
std::atomic<bool> g_metricsKnown{false};
std::atomic<int> g_captionHeight{0}, g_screenWidth{0}, g_screenHeight{0};

void ReadScreenMetrics() {
  if (g_metricsKnown.load()) return;
  g_captionHeight.store(GetSystemMetrics(SM_CYCAPTION));
  g_screenWidth.store(GetSystemMetrics(SM_CXSCREEN));
  g_screenHeight.store(GetSystemMetrics(SM_CYSCREEN));
  g_metricsKnown.store(true);
}

bool Visible(HWND hwnd) { return hwnd != nullptr && ::IsWindowVisible(hwnd); }

}  // namespace

void ForgetScreenMetrics() { g_metricsKnown.store(false); }

void CProgressManager::RegisterWindow(CProgressDlg* dialog) {
  CSingleLock lock(&m_windowLock, TRUE);
  m_windows.push_back(WindowEntry{dialog, RECT{0, 0, 0, 0}});
}

void CProgressManager::UnregisterWindow(CProgressDlg* dialog) {
  CSingleLock lock(&m_windowLock, TRUE);
  m_windows.remove_if([dialog](const WindowEntry& e) { return e.dialog == dialog; });
}

void CProgressManager::PlaceWindow(CProgressDlg* dialog) {
  CSingleLock lock(&m_windowLock, TRUE);
  RECT previous{0, 0, 0, 0};
  WindowEntry* entry = nullptr;
  for (WindowEntry& e : m_windows) {
    if (e.dialog == dialog) {
      entry = &e;
      break;
    }
    if (!IsRectEmpty(&e.placed)) previous = e.placed;
  }
  // A window re-created for another job keeps the centred place of its template.
  if (entry == nullptr || !IsRectEmpty(&entry->placed)) return;
  RECT r;
  dialog->GetWindowRect(&r);
  if (!IsRectEmpty(&previous)) {
    ReadScreenMetrics();
    int caption = g_captionHeight.load();
    OffsetRect(&r, previous.left + caption - r.left, previous.top + caption - r.top);
    if (r.right > g_screenWidth.load() || r.bottom > g_screenHeight.load()) OffsetRect(&r, -r.left, -r.top);
  }
  entry->placed = r;
  dialog->MoveWindow(&r, FALSE);
}

bool CProgressManager::AllWindowsHidden() {
  CSingleLock lock(&m_windowLock, TRUE);
  for (const WindowEntry& e : m_windows)
    if (Visible(e.dialog->SharedWindow())) return false;
  return true;
}

bool CProgressManager::AnyWindowStillToHide() {
  CSingleLock lock(&m_windowLock, TRUE);
  for (const WindowEntry& e : m_windows)
    if (Visible(e.dialog->SharedWindow()) && e.dialog->HidesItself()) return true;
  return false;
}

bool CProgressManager::BringWindowsToFront() {
  CSingleLock lock(&m_windowLock, TRUE);
  bool ok = true;
  const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  for (const WindowEntry& e : m_windows) {
    HWND hwnd = e.dialog->SharedWindow();
    if (!Visible(hwnd)) continue;
    // Topmost and at once not topmost: above the others, without staying there.
    ok = ::SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, flags) && ok;
    ok = ::SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, flags) && ok;
  }
  return ok;
}
