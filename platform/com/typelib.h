// Type libraries: loading one from a file (its identity only: library GUID,
// version, locale, target system, flags, name) and registering it below
// HKEY_CLASSES_ROOT\TypeLib. The types inside a library are not read.
#pragma once

#include <string>

#include "platform/com/objbase.h"
#include "platform/com/typelib_reader.h"

typedef enum tagSYSKIND { SYS_WIN16 = 0, SYS_WIN32 = 1, SYS_MAC = 2, SYS_WIN64 = 3 } SYSKIND;

struct TLIBATTR {
  GUID guid;
  LCID lcid;
  SYSKIND syskind;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
  WORD wLibFlags;
};
typedef TLIBATTR* LPTLIBATTR;

// A loaded type library; reference-counted, freed by its last Release.
class ITypeLib {
 public:
  explicit ITypeLib(com::TypeLibIdentity identity) : identity_(std::move(identity)) {}
  ITypeLib(const ITypeLib&) = delete;
  ITypeLib& operator=(const ITypeLib&) = delete;

  ULONG AddRef();
  ULONG Release();
  // The attributes, freed with ReleaseTLibAttr.
  HRESULT GetLibAttr(TLIBATTR** attributes);
  void ReleaseTLibAttr(TLIBATTR* attributes);
  const std::u16string& Name() const { return identity_.name; }

 private:
  ~ITypeLib() = default;
  com::TypeLibIdentity identity_;
  ULONG references_ = 1;
};

// TYPE_E_CANTLOADLIBRARY when the file is missing, unreadable or not a type
// library of the supported format.
HRESULT LoadTypeLib(LPCOLESTR file, ITypeLib** library);
// Writes TypeLib\{libid}\<major>.<minor> (hexadecimal) with the library's name,
// its FLAGS, HELPDIR (`helpDirectory`, or empty) and <lcid>\<system> holding
// `fullPath`. TYPE_E_REGISTRYACCESS when a key or value cannot be written.
HRESULT RegisterTypeLib(ITypeLib* library, LPCOLESTR fullPath, LPCOLESTR helpDirectory);
