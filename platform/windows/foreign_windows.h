// Top-level windows of other processes. The window system itself knows only
// this process's windows; a service registered here (platform/window_peers)
// answers for the others, so that EnumWindows lists them with their owning
// process (GetWindowThreadProcessId) and PostMessage of WM_CLOSE reaches them.
//
// A foreign window's handle carries its process id and that process's own
// handle value; it is never a window of this process (IsWindow is false).
#pragma once

#include <vector>

#include "platform/base/wintypes.h"

struct ForeignWindowService {
  // Once, when this process creates its first top-level window: start
  // answering other processes.
  void (*firstTopLevelWindow)();
  // Appends the top-level windows of every other process.
  void (*enumerate)(std::vector<HWND>* out);
  // The owning thread id (in its process) and process id; 0 when it is gone.
  DWORD (*owner)(HWND hwnd, LPDWORD processId);
  BOOL (*post)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};

void SetForeignWindowService(const ForeignWindowService* service);

// Handle encoding: bit 62 set, the process id in bits 32 to 61, the window's
// handle value in its own process in the low 32 bits.
inline bool IsForeignWindowHandle(HWND hwnd) { return ((reinterpret_cast<uint64_t>(hwnd) >> 62) & 1) != 0; }
inline HWND MakeForeignWindowHandle(DWORD processId, uint32_t localValue) {
  return reinterpret_cast<HWND>((uint64_t{1} << 62) | (uint64_t{processId & 0x3FFFFFFFu} << 32) | localValue);
}
inline DWORD ForeignWindowProcess(HWND hwnd) {
  return static_cast<DWORD>((reinterpret_cast<uint64_t>(hwnd) >> 32) & 0x3FFFFFFFu);
}
inline uint32_t ForeignWindowLocalValue(HWND hwnd) { return static_cast<uint32_t>(reinterpret_cast<uint64_t>(hwnd)); }
