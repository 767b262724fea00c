/*
 * Moves handles, security attributes, times and GUIDs through an archive one scalar at a time.
 * Pointer-sized values pass through a DWORD, while the plain members go through Transfer, so one
 * member list fixes the order for both storing and loading.
 */
#include "serialization/archive_values.h"

#include "platform/objects/carchive.h"

namespace {

// Keeps the low 32 bits: 0x180000010 is stored as 0x80000010, and loading fills the upper half
// with zeros.
DWORD ToWire(const void* value) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(value)); }

template <class T>
void Transfer(CArchive& ar, T& value) {
  if (ar.IsStoring()) ar << value;
  else ar >> value;
}

}  // namespace

void SerializeRootKey(CArchive& ar, HKEY& key) {
  if (ar.IsStoring()) {
    ar << ToWire(key);
    return;
  }
  DWORD value = 0;
  ar >> value;
  key = reinterpret_cast<HKEY>(static_cast<uintptr_t>(value));
}

void SerializeSecurityAttributes(CArchive& ar, SECURITY_ATTRIBUTES& attributes) {
  if (ar.IsStoring()) {
    ar << attributes.nLength << ToWire(attributes.lpSecurityDescriptor) << attributes.bInheritHandle;
    return;
  }
  DWORD length = 0;
  DWORD descriptor = 0;
  BOOL inherit = FALSE;
  // All three values are read before any is assigned, so an exception during reading leaves the
  // caller's structure unchanged.
  ar >> length >> descriptor >> inherit;
  attributes.nLength = length;
  attributes.lpSecurityDescriptor = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(descriptor));
  attributes.bInheritHandle = inherit;
}

void SerializeSystemTime(CArchive& ar, SYSTEMTIME& time) {
  // This order is the stored order; rearranging it would misread existing data.
  for (WORD* member : {&time.wYear, &time.wMonth, &time.wDayOfWeek, &time.wDay, &time.wHour, &time.wMinute,
                       &time.wSecond, &time.wMilliseconds}) {
    Transfer(ar, *member);
  }
}

void SerializeGuid(CArchive& ar, GUID& guid) {
  Transfer(ar, guid.Data1);
  Transfer(ar, guid.Data2);
  Transfer(ar, guid.Data3);
  for (BYTE& b : guid.Data4) Transfer(ar, b);
}
