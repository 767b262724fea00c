// The COM pieces the registration commands use: class identifiers as text,
// program-identifier lookup below HKEY_CLASSES_ROOT, system strings and type
// libraries (typelib.h). Not implemented: objects, apartments, marshalling,
// class factories.
#pragma once

#include "platform/base/wintypes.h"

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef CLSID* LPCLSID;
typedef DWORD LCID;

#define CO_E_CLASSSTRING ((HRESULT)0x800401F3L)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define TYPE_E_REGISTRYACCESS ((HRESULT)0x8002801CL)
#define TYPE_E_CANTLOADLIBRARY ((HRESULT)0x80029C4AL)

// Length of "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" without the terminator.
#define GUID_TEXT_LENGTH 38

// Writes the braced text of `guid` (upper-case digits) with its terminator;
// returns the characters written including the terminator (39), or 0 when
// `text` holds fewer than 39.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int size);
// Parses the braced text form; CO_E_CLASSSTRING when it is not one.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
// The class registered for `progId`: the default value of
// HKEY_CLASSES_ROOT\<progId>\CLSID. CO_E_CLASSSTRING when the program
// identifier is not registered or its class text is not a class identifier.
HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid);

// ---- system strings: length-prefixed, zero-terminated, freed with SysFreeString.
typedef OLECHAR* BSTR;
BSTR SysAllocString(LPCOLESTR text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
