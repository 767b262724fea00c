#include "vt_tools/profile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <optional>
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
#include "platform/files/paths.h"
#include "vt_tools/profile_index.h"
#include "vt_tools/profile_text.h"
#include "vt_tools/unique_file.h"

namespace {

// What a file's freshness is judged by: the modification time at the host's
// full precision and the size.
struct Stamp {
  struct timespec lastWrite;
  off_t size;

  bool operator==(const Stamp& other) const {
    return lastWrite.tv_sec == other.lastWrite.tv_sec && lastWrite.tv_nsec == other.lastWrite.tv_nsec &&
           size == other.size;
  }
};

struct CachedFile {
  ProfileIndex index;
  Stamp stamp;
  // The path as last asked for and its host form, so a repeated read of the
  // same spelling converts nothing.
  std::u16string device;
  std::string host;
};

struct ProfileCache {
  CCriticalSection lock;
  // Full path, letter case ignored -> the text as last read, with the stamp it had.
  std::unordered_map<std::u16string, CachedFile, ProfileNameHash, ProfileNameEqual> files;
  // The entry read last: a caller reading several values of one file in a row
  // finds it without hashing the path. Cleared when that entry is erased.
  CachedFile* last = nullptr;
  std::u16string relativePath;  // the full path of a relative name, reused under the lock
};

ProfileCache& Cache() {
  static ProfileCache cache;
  return cache;
}

// The full path of a file name; `scratch` holds it when the name is relative.
std::u16string_view ResolvePath(LPCWSTR fileName, std::u16string* scratch) {
  bool relative = true;
  const WCHAR* end = fileName;
  for (; *end != 0; ++end) relative = relative && *end != u'\\';
  std::u16string_view name(fileName, static_cast<size_t>(end - fileName));
  if (!relative) return name;
  *scratch = GetProgramDirectory().str();
  *scratch += name;
  return *scratch;
}

std::string PlainHostPath(std::u16string_view path) {
  std::string host = WideToUtf8(path);
  std::replace(host.begin(), host.end(), '\\', '/');
  return host;
}

// One stat() of the path as written; only when that fails is the path looked
// up again ignoring letter case, as the device's file system would.
bool StampFile(std::u16string_view path, const std::string& plainHost, Stamp* stamp) {
  struct stat st;
  if (stat(plainHost.c_str(), &st) != 0) {
    std::string resolved = DevicePathToHost(std::u16string(path).c_str());
    if (resolved == plainHost || stat(resolved.c_str(), &st) != 0) return false;
  }
  if (S_ISDIR(st.st_mode)) return false;
  *stamp = Stamp{st.st_mtim, st.st_size};
  return true;
}

bool ReadText(std::u16string_view path, std::u16string* text) {
  try {
    CFile file;
    // Other readers may read at the same time; nobody writes while this reads.
    if (!file.Open(CString(path), CFile::modeRead | CFile::shareDenyWrite)) return false;
    ULONGLONG length = file.GetLength();
    if (length == 0 || length > 0x7FFFFFFF) return false;
    std::string bytes(static_cast<size_t>(length), '\0');
    bytes.resize(file.Read(bytes.data(), static_cast<UINT>(length)));
    file.Close();
    *text = WidenProfileBytes(bytes);
    return true;
  } catch (CException* e) {
    e->Delete();
    return false;
  }
}

// Exact equality, compared as memory: the character-wise comparison of the
// standard strings was a visible share of a cached read.
bool SameSpelling(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

// A cached file still as it was read, checked with one stat(), or null; the
// stamp is set when the file could be stamped at all.
CachedFile* FreshEntry(ProfileCache& cache, std::u16string_view path, Stamp* stamp, bool* stamped) {
  CachedFile* entry = cache.last != nullptr && SameSpelling(cache.last->device, path) ? cache.last : nullptr;
  bool known = entry != nullptr;
  if (!known) {
    auto cached = cache.files.find(path);
    if (cached != cache.files.end()) entry = &cached->second;
    known = entry != nullptr && SameSpelling(entry->device, path);
  }
  std::string converted;
  if (!known) converted = PlainHostPath(path);
  *stamped = StampFile(path, known ? entry->host : converted, stamp);
  if (!*stamped || entry == nullptr || !(entry->stamp == *stamp)) return nullptr;
  cache.last = entry;
  return entry;
}

// The file's index for a read, from the cache while the file is unchanged.
// A file that cannot be stamped is read but not cached; `uncached` holds it.
const ProfileIndex* LoadIndex(std::u16string_view path, std::optional<ProfileIndex>* uncached) {
  ProfileCache& cache = Cache();
  Stamp stamp{};
  bool stamped = false;
  if (CachedFile* fresh = FreshEntry(cache, path, &stamp, &stamped)) return &fresh->index;
  std::u16string text;
  if (!ReadText(path, &text)) return nullptr;
  if (!stamped) return &uncached->emplace(std::move(text));
  CachedFile filled{ProfileIndex(std::move(text)), stamp, std::u16string(path), PlainHostPath(path)};
  auto cached = cache.files.find(path);
  if (cached == cache.files.end()) cached = cache.files.emplace(std::u16string(path), std::move(filled)).first;
  else cached->second = std::move(filled);
  cache.last = &cached->second;
  return &cached->second.index;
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
  HANDLE file = VT_CreateFileBeside(target, model, &temp);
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
  std::u16string scratch;
  std::u16string_view path = ResolvePath(fileName, &scratch);
  // Only reads fill the cache; the write drops the entry afterwards anyway.
  std::u16string text;
  Stamp stamp{};
  bool stamped = false;
  if (CachedFile* fresh = FreshEntry(cache, path, &stamp, &stamped)) text = fresh->index.text();
  else if (!ReadText(path, &text)) return FALSE;
  if (!ReplaceFile(CString(path), NarrowProfileText(SetProfileEntry(text, section, key, value)))) return FALSE;
  auto cached = cache.files.find(path);
  if (cached != cache.files.end()) {
    if (cache.last == &cached->second) cache.last = nullptr;
    cache.files.erase(cached);
  }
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
  std::optional<ProfileIndex> uncached;
  const ProfileIndex* index = LoadIndex(ResolvePath(fileName, &cache.relativePath), &uncached);
  if (index == nullptr) return 0;
  ProfileLookup found = index->Find(section, key);
  if (found.status != ProfileLookup::kFound || found.value.empty()) return result;
  std::u16string_view trimmed = found.value;
  while (!trimmed.empty() && IsBlank(trimmed.back())) trimmed.remove_suffix(1);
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
