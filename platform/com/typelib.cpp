/*
 * Loads the identity of a type library into a reference-counted object and registers it below
 * HKEY_CLASSES_ROOT. Loading reads the whole file, up to a size limit, and lets the identity
 * reader judge the bytes. Registering takes a copy of the attributes, builds the version key from
 * them and writes four default values, one key each.
 */
#include "platform/com/typelib.h"

#include <iterator>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/format.h"
#include "platform/base/host_file.h"
#include "platform/files/paths.h"
#include "platform/registry/winreg.h"

namespace {

// Type libraries are small; a larger file is refused before it is read whole.
constexpr size_t kMaxTypeLibBytes = 16 << 20;

const char16_t* SystemKeyName(int system) {
  switch (system) {
    case SYS_WIN16: return u"win16";
    case SYS_MAC: return u"mac";
    case SYS_WIN64: return u"win64";
    // The target system comes from four bits of the file, so values without a name of their own
    // can arrive here; they are registered as win32.
    default: return u"win32";
  }
}

// Lower case without padding: 0x0409 gives "409" and version number 10 gives "a".
CString Hex(DWORD value) {
  CString s;
  s.Format(u"%x", value);
  return s;
}

// Creates `path` below HKEY_CLASSES_ROOT and sets its default value.
bool WriteDefault(const CString& path, const CString& value) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  // The size is in bytes and includes the terminator: "abc" is stored as 8 bytes.
  LONG rc = RegSetValueEx(key, u"", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.GetString()),
                          static_cast<DWORD>((value.GetLength() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

}  // namespace

ULONG ITypeLib::AddRef() { return ++references_; }

ULONG ITypeLib::Release() {
  // The count is kept in a local because the member is gone once the object is deleted.
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

// Each call allocates a separate copy, which the caller hands back to ReleaseTLibAttr; it does not
// depend on the library staying alive.
HRESULT ITypeLib::GetLibAttr(TLIBATTR** attributes) {
  if (attributes == nullptr) return E_INVALIDARG;
  *attributes = new TLIBATTR{identity_.libraryId,
                             static_cast<LCID>(identity_.lcid),
                             static_cast<SYSKIND>(identity_.targetSystem),
                             identity_.majorVersion,
                             identity_.minorVersion,
                             identity_.libraryFlags};
  return S_OK;
}

void ITypeLib::ReleaseTLibAttr(TLIBATTR* attributes) { delete attributes; }

HRESULT LoadTypeLib(LPCOLESTR file, ITypeLib** library) {
  // The result is cleared before the other checks, so after any later failure the caller holds
  // null. On success the caller owns the object's first reference.
  if (library == nullptr) return E_POINTER;
  *library = nullptr;
  if (file == nullptr || *file == 0) return E_INVALIDARG;
  std::string bytes;
  if (!ReadHostFile(DevicePathToHost(file), &bytes, kMaxTypeLibBytes)) return TYPE_E_CANTLOADLIBRARY;
  com::TypeLibIdentity identity;
  if (!com::ReadTypeLibIdentity(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &identity)) return TYPE_E_CANTLOADLIBRARY;
  *library = new ITypeLib(std::move(identity));
  return S_OK;
}

HRESULT RegisterTypeLib(ITypeLib* library, LPCOLESTR fullPath, LPCOLESTR helpDirectory) {
  if (library == nullptr || fullPath == nullptr) return E_INVALIDARG;
  TLIBATTR* attributes = nullptr;
  library->GetLibAttr(&attributes);
  WCHAR guid[GUID_TEXT_LENGTH + 1];
  StringFromGUID2(attributes->guid, guid, GUID_TEXT_LENGTH + 1);
  CString versionKey = CString(u"TypeLib\\") + guid + u"\\" + Hex(attributes->wMajorVerNum) + u"." +
                       Hex(attributes->wMinorVerNum);
  CString flags;
  flags.Format(u"%u", static_cast<unsigned>(attributes->wLibFlags));
  // The chain stops at the first write that fails; values written before it stay in the registry.
  bool ok = WriteDefault(versionKey, CString(library->Name().c_str())) &&
            WriteDefault(versionKey + u"\\FLAGS", flags) &&
            WriteDefault(versionKey + u"\\HELPDIR", CString(helpDirectory != nullptr ? helpDirectory : u"")) &&
            WriteDefault(versionKey + u"\\" + Hex(attributes->lcid) + u"\\" + SystemKeyName(attributes->syskind),
                         CString(fullPath));
  // Reached on success and failure alike, since the writes only set ok.
  library->ReleaseTLibAttr(attributes);
  return ok ? S_OK : TYPE_E_REGISTRYACCESS;
}
