// Directory search over host directories. The matching entries are collected
// when the search starts and handed out one by one, sorted by name, so the
// order does not depend on the host.
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/handles.h"
#include "platform/base/systime.h"
#include "platform/base/winerror.h"
#include "platform/files/file_attributes.h"
#include "platform/files/file_errors.h"
#include "platform/files/fileapi.h"
#include "platform/files/paths.h"

namespace {

// Holds the finished result list and a cursor into it, so files added or removed after
// FindFirstFile do not disturb a running search.
class FindObject : public KernelObject {
 public:
  explicit FindObject(std::vector<WIN32_FIND_DATA> entries) : entries_(std::move(entries)) {}
  bool IsSignaled() const override { return false; }
  bool Next(WIN32_FIND_DATA* data) {
    if (next_ >= entries_.size()) return false;
    *data = entries_[next_++];
    return true;
  }

 private:
  std::vector<WIN32_FIND_DATA> entries_;
  size_t next_ = 0;
};

// Walks pattern and name together and recurses at a star, trying the rest of the pattern at each
// remaining position. For "a*c" and "abc", "c" is tried against "bc", fails, then matches "c".
bool Match(const char16_t* p, const char16_t* n) {
  for (; *p != 0; ++p, ++n) {
    if (*p == u'*') {
      while (p[1] == u'*') ++p;
      // A trailing star accepts whatever is left, even nothing.
      if (p[1] == 0) return true;
      for (const char16_t* rest = n; *rest != 0; ++rest) {
        if (Match(p + 1, rest)) return true;
      }
      return false;
    }
    if (*n == 0) return false;
    if (*p != u'?' && ToUpperWide(*p) != ToUpperWide(*n)) return false;
  }
  // The pattern is used up, so the name must be too: "ab" does not match "abc".
  return *n == 0;
}

// Returns false for an entry that vanished since it was listed or whose name does not fit;
// FindFirstFile then leaves it out.
bool FillEntry(const std::string& dir, const std::string& name, WIN32_FIND_DATA* data) {
  std::string full = dir + "/" + name;
  struct stat st;
  if (lstat(full.c_str(), &st) != 0) return false;
  // A link is reported as one, with what it leads to (when that exists), so
  // a walk can tell a link to a directory from a directory of its own.
  bool link = S_ISLNK(st.st_mode);
  struct stat target;
  // A dangling link keeps its own lstat data, so it is still listed.
  if (link && stat(full.c_str(), &target) == 0) st = target;
  std::u16string wide = Utf8ToWide(name);
  // A name of exactly MAX_PATH units is refused too, since cFileName also has to hold the
  // terminator, which comes from zeroing the structure.
  if (wide.size() >= MAX_PATH) return false;
  *data = WIN32_FIND_DATA{};
  data->dwFileAttributes = DeviceAttributes(st, LoadStoredAttributes(full));
  if (link) data->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  data->ftCreationTime = FileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
  data->ftLastAccessTime = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
  data->ftLastWriteTime = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size);
  data->dwOID = static_cast<DWORD>(st.st_ino);
  std::copy(wide.begin(), wide.end(), data->cFileName);
  return true;
}

}  // namespace

bool MatchFilePattern(LPCWSTR pattern, LPCWSTR name) {
  if (pattern == nullptr || name == nullptr) return false;
  // "*.*" is the device's spelling of "everything", names without a dot included.
  if (std::u16string_view(pattern) == u"*.*") return true;
  return Match(pattern, name);
}

HANDLE FindFirstFile(LPCWSTR pattern, LPWIN32_FIND_DATA data) {
  if (pattern == nullptr || data == nullptr || *pattern == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string text(pattern);
  // "\docs\*.txt" splits into directory "\docs\" and pattern "*.txt"; without a separator the
  // current directory is searched. Wildcards count only in the last part.
  size_t split = text.find_last_of(u"\\/");
  std::u16string dirPart = split == std::u16string::npos ? u"" : text.substr(0, split + 1);
  std::u16string namePart = split == std::u16string::npos ? text : text.substr(split + 1);
  std::string dir = dirPart.empty() ? "." : DevicePathToHost(dirPart.c_str());
  // FillEntry adds its own slash, so a trailing one is dropped. The root stays "/" for opendir and
  // is passed to FillEntry as an empty string, giving "/name" and not "//name".
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) {
    // A missing directory is a path error, unlike a directory with no match, which gives
    // ERROR_FILE_NOT_FOUND below.
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  std::vector<std::string> names;
  while (dirent* entry = readdir(d)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (MatchFilePattern(namePart.c_str(), Utf8ToWide(name).c_str())) names.push_back(name);
  }
  closedir(d);
  // Compares the UTF-8 bytes, so "B" comes before "a" although matching ignores case.
  std::sort(names.begin(), names.end());
  std::vector<WIN32_FIND_DATA> entries;
  for (const std::string& name : names) {
    WIN32_FIND_DATA entry;
    if (FillEntry(dir == "/" ? "" : dir, name, &entry)) entries.push_back(entry);
  }
  // Tested on the filled entries and not on the names, because each matching name may have been
  // dropped by FillEntry.
  if (entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto find = std::make_shared<FindObject>(std::move(entries));
  // The list is not empty here, so this succeeds and leaves the cursor on the second entry for
  // FindNextFile.
  find->Next(data);
  SetLastError(ERROR_SUCCESS);
  return InsertKernelObject(find);
}

BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATA data) {
  auto object = LookupKernelObjectAs<FindObject>(find);
  if (object == nullptr || data == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Reaching the end does not close the search; the caller still has to call FindClose.
  if (!object->Next(data)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  // Checking the type first keeps this call from closing a handle of another kind, such as a file.
  if (LookupKernelObjectAs<FindObject>(find) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return CloseHandle(find);
}
