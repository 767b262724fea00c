// The process's resources, icons, cursors, strings and module handles.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/base/cstring.h"
#include "platform/base/winerror.h"
#include "platform/windows/wm_internal.h"

namespace {

struct Store {
  std::mutex mutex;
  ResourceSet set;
  std::map<UINT, HICON> iconCache;
  HCURSOR cursor = nullptr;
};
Store& St() {
  static Store* s = new Store;  // outlives static destruction
  return *s;
}

bool LoadFromTable(UINT id, std::u16string& text) { return FindStringResource(id, &text); }

// A system icon drawn from a small pattern: a coloured disc or triangle with a
// mark in the middle.
HICON MakeSystemIcon(UINT id) {
  const int n = 32;
  std::vector<DWORD> px(n * n, 0);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      int dx = x - 16, dy = y - 16;
      bool inside = false;
      DWORD color = 0;
      switch (id) {
        case 32513:  // stop: red disc with a white cross
          inside = dx * dx + dy * dy < 225;
          color = (std::abs(dx - dy) < 3 || std::abs(dx + dy) < 3) && std::abs(dx) < 8 ? 0xFFFFFFFF : 0xFFFF0000;
          break;
        case 32515:  // exclamation: yellow triangle with a black mark
          inside = y > 2 && y < 30 && std::abs(dx) <= (y - 2) / 2;
          color = (std::abs(dx) < 2 && ((y > 9 && y < 22) || (y > 23 && y < 27))) ? 0xFF000000 : 0xFFFFFF00;
          break;
        default:  // information / question / application: blue disc with a white mark
          inside = dx * dx + dy * dy < 225;
          color = std::abs(dx) < 2 && y > 12 && y < 24 ? 0xFFFFFFFF : 0xFF0000FF;
          break;
      }
      if (inside) px[y * n + x] = color;
    }
  return CreateIconFromPixels(n, n, px.data());
}

}  // namespace

void RegisterResources(const ResourceSet& set) {
  {
    std::lock_guard<std::mutex> lock(St().mutex);
    for (auto& [id, d] : set.dialogs) St().set.dialogs[id] = d;
    for (auto& [id, s] : set.strings) St().set.strings[id] = s;
    for (auto& [id, i] : set.icons) {
      St().set.icons[id] = i;
      St().iconCache.erase(id);
    }
  }
  SetStringTableLoader(&LoadFromTable);
}

const DialogTemplate* FindDialogTemplate(UINT id) {
  std::lock_guard<std::mutex> lock(St().mutex);
  auto it = St().set.dialogs.find(id);
  return it == St().set.dialogs.end() ? nullptr : &it->second;
}

bool FindStringResource(UINT id, std::u16string* text) {
  std::lock_guard<std::mutex> lock(St().mutex);
  auto it = St().set.strings.find(id);
  if (it == St().set.strings.end()) return false;
  if (text != nullptr) *text = it->second;
  return true;
}

const std::vector<IconImage>* FindGroupIcon(UINT id) {
  std::lock_guard<std::mutex> lock(St().mutex);
  auto it = St().set.icons.find(id);
  return it == St().set.icons.end() ? nullptr : &it->second;
}

HINSTANCE GetModuleHandle(LPCWSTR name) {
  // One module: the program with its resources.
  return name == nullptr ? reinterpret_cast<HINSTANCE>(uintptr_t{0x400000}) : nullptr;
}

HICON LoadIcon(HINSTANCE instance, LPCWSTR name) {
  if (!IS_INTRESOURCE(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  UINT id = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
  std::lock_guard<std::mutex> lock(St().mutex);
  UINT key = instance == nullptr ? 0x10000 + id : id;
  if (auto it = St().iconCache.find(key); it != St().iconCache.end()) return it->second;
  HICON icon = nullptr;
  if (instance == nullptr) {
    if (id >= 32512 && id <= 32516) icon = MakeSystemIcon(id);
  } else if (auto it = St().set.icons.find(id); it != St().set.icons.end() && !it->second.empty()) {
    // The large image of the group, as the device picks for a dialog icon.
    const IconImage* best = &it->second.front();
    for (auto& img : it->second)
      if (img.width > best->width) best = &img;
    icon = CreateIconFromPixels(best->width, best->height, best->argb.data());
  }
  if (icon == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  St().iconCache[key] = icon;
  return icon;
}

HCURSOR LoadCursor(HINSTANCE, LPCWSTR name) {
  // Cursors are tokens: a display may show the wait cursor, nothing more.
  return reinterpret_cast<HCURSOR>(reinterpret_cast<uintptr_t>(name));
}

HCURSOR SetCursor(HCURSOR cursor) {
  std::lock_guard<std::mutex> lock(St().mutex);
  HCURSOR old = St().cursor;
  St().cursor = cursor;
  return old;
}

HCURSOR GetCursor() {
  std::lock_guard<std::mutex> lock(St().mutex);
  return St().cursor;
}

int LoadString(HINSTANCE, UINT id, LPWSTR buffer, int count) {
  std::u16string text;
  if (buffer == nullptr || count <= 0) return 0;
  buffer[0] = 0;
  if (!FindStringResource(id, &text)) return 0;
  int n = std::min<int>(static_cast<int>(text.size()), count - 1);
  std::copy_n(text.begin(), n, buffer);
  buffer[n] = 0;
  return n;
}
