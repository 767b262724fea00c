#include "platform/objects/cobarray.h"

#include "platform/objects/carchive.h"

IMPLEMENT_SERIAL(CObArray, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
IMPLEMENT_SERIAL(CStringArray, CObject, 0)

// Loading appends element by element, so a count taken from the data never
// sizes an allocation by itself; every element reads at least one byte.

void CObArray::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteCount(m_data.size());
    for (CObject* element : m_data) ar << element;
    return;
  }
  RemoveAll();
  // The array does not own its elements: until the whole load has succeeded
  // the archive holds them, and deletes them if it fails.
  CArchive::LoadScope scope(ar);
  try {
    DWORD_PTR count = ar.ReadCount();
    for (DWORD_PTR i = 0; i < count; ++i) {
      CObject* element = nullptr;
      ar >> element;
      m_data.push_back(element);
    }
  } catch (...) {
    RemoveAll();
    throw;
  }
}

void CDWordArray::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteCount(m_data.size());
    for (DWORD element : m_data) ar << element;
    return;
  }
  RemoveAll();
  DWORD_PTR count = ar.ReadCount();
  std::vector<BYTE> bytes = ar.ReadBlock(static_cast<ULONGLONG>(count) * 4);
  m_data.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const BYTE* b = &bytes[4 * i];
    m_data[i] = static_cast<DWORD>(b[0]) | (static_cast<DWORD>(b[1]) << 8) |
                (static_cast<DWORD>(b[2]) << 16) | (static_cast<DWORD>(b[3]) << 24);
  }
}

void CStringArray::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteCount(m_data.size());
    for (const CString& element : m_data) ar << element;
    return;
  }
  RemoveAll();
  DWORD_PTR count = ar.ReadCount();
  for (DWORD_PTR i = 0; i < count; ++i) {
    CString element;
    ar >> element;
    m_data.push_back(std::move(element));
  }
}
