// The program's resources as the window system uses them: dialog templates,
// the string table and group icons. The resource compiler turns the resource
// script into C++ that registers one ResourceSet at start-up; a tool can also
// register a set it parsed at run time. Later registrations of an id win.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"

struct DialogItemTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  WORD id = 0;
  std::u16string className;  // "Button", "Edit", "Static", "msctls_progress32" ...
  std::u16string text;
  WORD textResourceId = 0;  // an icon named by number (SS_ICON), else 0
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::u16string caption;
  std::u16string fontName;
  WORD pointSize = 0;
  std::vector<DialogItemTemplate> items;
};

struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<DWORD> argb;  // rows from the top, alpha 0 = transparent
};

struct ResourceSet {
  std::map<UINT, DialogTemplate> dialogs;
  std::map<UINT, std::u16string> strings;
  std::map<UINT, std::vector<IconImage>> icons;  // group icon id -> its images
};

// Adds every resource of `set` to the process's resources and installs the
// string table behind CString::LoadString.
void RegisterResources(const ResourceSet& set);
// Null when the id is unknown. The pointer stays valid for the process's life
// unless the same id is registered again.
const DialogTemplate* FindDialogTemplate(UINT id);
bool FindStringResource(UINT id, std::u16string* text);
const std::vector<IconImage>* FindGroupIcon(UINT id);
