#include "vt_tools/profile.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "platform/base/afxmt.h"
#include "platform/base/codepage.h"
#include "platform/base/cstring.h"
#include "platform/base/handles.h"
#include "platform/base/systime.h"
#include "platform/base/winerror.h"
#include "platform/objects/cfile.h"
#include "platform/files/fileapi.h"
#include "platform/files/module_path.h"
#include "vt_tools/profile_text.h"

namespace {

struct CachedFile {
  std::u16string text;
  FILETIME lastWrite;
  ULONGLONG size;
};

struct ProfileCache {
  CCriticalSection lock;
  // Full path in upper case -> the text as last read, with the stamp it had.
  std::unordered_map<std::u16string, CachedFile> files;
};

ProfileCache& Cache() {
  static ProfileCache cache;
  return cache;
}

CString ResolvePath(LPCWSTR fileName) {
  CString path(fileName);
  if (path.Find(u'\\') < 0) path = GetProgramDirectory() + path;
  return path;
}

std::u16string CacheKey(const CString& path) {
  CString key = path;
  return key.MakeUpper().str();
}

bool Stamp(const CString& path, FILETIME* lastWrite, ULONGLONG* size) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesEx(path, GetFileExInfoStandard, &data)) return false;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  *lastWrite = data.ftLastWriteTime;
  *size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

enum class Purpose { kRead, kWrite };

// The file's text, from the cache while the file is unchanged. Only reads
// fill the cache; a write drops the entry afterwards anyway.
bool LoadText(const CString& path, Purpose purpose, std::u16string* text) {
  ProfileCache& cache = Cache();
  std::u16string key = CacheKey(path);
  FILETIME lastWrite{};
  ULONGLONG size = 0;
  bool stamped = Stamp(path, &lastWrite, &size);
  auto cached = cache.files.find(key);
  if (stamped && cached != cache.files.end() && CompareFileTime(&cached->second.lastWrite, &lastWrite) == 0 &&
      cached->second.size == size) {
    *text = cached->second.text;
    return true;
  }
  try {
    CFile file;
    // Other readers may read at the same time; nobody writes while this reads.
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return false;
    ULONGLONG length = file.GetLength();
    if (length == 0 || length > 0x7FFFFFFF) return false;
    std::string bytes(static_cast<size_t>(length), '\0');
    bytes.resize(file.Read(bytes.data(), static_cast<UINT>(length)));
    file.Close();
    *text = WidenProfileBytes(bytes);
  } catch (CException* e) {
    e->Delete();
    return false;
  }
  if (purpose == Purpose::kRead && stamped) cache.files[key] = CachedFile{*text, lastWrite, size};
  return true;
}

// The file a profile path names, through any symbolic links, so a write
// replaces the file and leaves the link in place.
CString FinalPath(HANDLE file, const CString& path) {
  WCHAR buffer[MAX_PATH * 4];
  DWORD length = GetFinalPathNameByHandle(file, buffer, MAX_PATH * 4, 0);
  return length == 0 || length >= MAX_PATH * 4 ? path : CString(buffer);
}

bool WriteAll(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size() && FlushFileBuffers(file);
  return CloseHandle(file) && ok;
}

// Writes `bytes` to a new file beside the target of `path`, with the same
// permissions, and renames it over the target: the file holds either the old
// or the new text, whatever happens in between. Where nothing can be created
// beside it (a directory the process may not write), the file is rewritten in
// place instead, as its own permissions allow.
bool ReplaceFile(const CString& path, const std::string& bytes) {
  DWORD attributes = GetFileAttributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    return false;
  }
  HANDLE model = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (model == INVALID_HANDLE_VALUE) return false;
  CString target = FinalPath(model, path);
  CString temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (DWORD attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temp.Format(u"%s.~%08X", target.GetString(), GetTickCount() + attempt * 7919u);
    file = CreateFile(temp, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, model);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != static_cast<DWORD>(ERROR_FILE_EXISTS)) break;
  }
  CloseHandle(model);
  if (file == INVALID_HANDLE_VALUE) {
    file = CreateFile(target, GENERIC_WRITE, FILE_SHARE_READ, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
    return file != INVALID_HANDLE_VALUE && WriteAll(file, bytes);
  }
  bool ok = WriteAll(file, bytes) && MoveFileEx(temp, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFile(temp);
  return ok;
}

BOOL WriteEntry(LPCWSTR section, LPCWSTR key, const std::u16string& value, LPCWSTR fileName) {
  ProfileCache& cache = Cache();
  CSingleLock lock(&cache.lock, TRUE);
  CString path = ResolvePath(fileName);
  std::u16string text;
  if (!LoadText(path, Purpose::kWrite, &text)) return FALSE;
  if (!ReplaceFile(path, NarrowProfileText(SetProfileEntry(text, section, key, value)))) return FALSE;
  cache.files.erase(CacheKey(path));
  return TRUE;
}

bool IsBlank(char16_t ch) { return ch == u' ' || ch == u'\t' || ch == u'\n' || ch == u'\v' || ch == u'\f' || ch == u'\r'; }

}  // namespace

DWORD ProfileGetString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, LPWSTR buffer, DWORD size,
                       LPCWSTR fileName) {
  if (buffer == nullptr || size == 0) return 0;
  ProfileCache& cache = Cache();
  CSingleLock lock(&cache.lock, TRUE);
  buffer[0] = 0;
  DWORD result = 0;
  if (defaultText != nullptr && wcslen(defaultText) < size) {
    result = static_cast<DWORD>(wcslen(defaultText));
    std::copy_n(defaultText, result + 1, buffer);
  }
  if (section == nullptr || key == nullptr || fileName == nullptr) return result;
  std::u16string text;
  if (!LoadText(ResolvePath(fileName), Purpose::kRead, &text)) return 0;
  ProfileLookup found = FindProfileValue(text, section, key);
  if (found.status != ProfileLookup::kFound || found.value.empty()) return result;
  std::u16string trimmed = found.value;
  while (!trimmed.empty() && IsBlank(trimmed.back())) trimmed.pop_back();
  if (trimmed.size() >= size) return result;
  std::copy(trimmed.begin(), trimmed.end(), buffer);
  buffer[trimmed.size()] = 0;
  return static_cast<DWORD>(found.value.size());
}

int ProfileGetInt(LPCWSTR section, LPCWSTR key, int defaultValue, LPCWSTR fileName) {
  WCHAR buffer[32];
  if (ProfileGetString(section, key, u"", buffer, 32, fileName) == 0) return defaultValue;
  return _wtoi(buffer);
}

BOOL ProfileSetString(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
  if (section == nullptr || key == nullptr || value == nullptr || fileName == nullptr) return FALSE;
  if (!IsStorableProfileEntry(section, key, value)) return FALSE;
  CSingleLock lock(&Cache().lock, TRUE);
  WCHAR current[1024];
  ProfileGetString(section, key, u"$NO_VALUE$", current, 1024, fileName);
  if (std::u16string_view(current) == value) return TRUE;
  return WriteEntry(section, key, value, fileName);
}

BOOL ProfileSetInt(LPCWSTR section, LPCWSTR key, int value, LPCWSTR fileName) {
  if (section == nullptr || key == nullptr || fileName == nullptr) return FALSE;
  if (!IsStorableProfileEntry(section, key, u"")) return FALSE;
  CSingleLock lock(&Cache().lock, TRUE);
  if (ProfileGetInt(section, key, 0x7FFFFFFF, fileName) == value) return TRUE;
  return WriteEntry(section, key, FormatWide(u"%d", value), fileName);
}
