// CArchive: class and object references.
//
// Every reference starts with a 16-bit tag. One counter per archive numbers
// classes and objects alike, from 1 (0 is the null pointer):
//   0x0000           null pointer
//   0x0001..0x7FFE   an object stored earlier, by index
//   0x7FFF           big form: a 32-bit tag follows (bit 31 set for a class)
//   0x8001..0xFFFE   a new object of a class stored earlier (index = tag & 0x7FFF)
//   0xFFFF           a new object of a new class: 16-bit schema, 16-bit name
//                    length, the 8-bit class name; then the object's own bytes
// An object is numbered before its Serialize runs, on both sides, so objects
// nested inside it get later numbers.
#include "platform/objects/carchive.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string>

namespace {

constexpr WORD kNullTag = 0x0000;
constexpr WORD kBigTag = 0x7FFF;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr DWORD kBigClassTag = 0x80000000;
constexpr DWORD kMaxMapCount = 0x3FFFFFFE;
// No registered class has a longer name; longer ones are rejected unread.
constexpr WORD kMaxClassName = 64;

UINT SchemaNumber(const CRuntimeClass* cls) { return cls->m_wSchema & ~VERSIONABLE_SCHEMA; }

}  // namespace

DWORD CArchive::NextIndex() {
  if (m_nMapCount >= kMaxMapCount) Throw(CArchiveException::badIndex);
  return m_nMapCount++;
}

void CArchive::WriteReference(DWORD index, bool isClass) {
  if (index < kBigTag) {
    *this << static_cast<WORD>(isClass ? (kClassTag | index) : index);
  } else {
    *this << kBigTag << static_cast<DWORD>(isClass ? (kBigClassTag | index) : index);
  }
}

void CArchive::WriteClass(const CRuntimeClass* classRef) {
  CheckStoring();
  if (classRef == nullptr || (classRef->m_wSchema & 0xFFFF) == 0xFFFF) AfxThrowNotSupportedException();
  auto found = m_storeMap.find(classRef);
  if (found != m_storeMap.end()) {
    WriteReference(found->second, true);
    return;
  }
  size_t nameLength = std::strlen(classRef->m_lpszClassName);
  *this << kNewClassTag << static_cast<WORD>(SchemaNumber(classRef)) << static_cast<WORD>(nameLength);
  Write(classRef->m_lpszClassName, static_cast<UINT>(nameLength));
  m_storeMap[classRef] = NextIndex();
}

void CArchive::WriteObject(const CObject* object) {
  CheckStoring();
  if (object == nullptr) {
    *this << kNullTag;
    return;
  }
  auto found = m_storeMap.find(object);
  if (found != m_storeMap.end()) {
    WriteReference(found->second, false);
    return;
  }
  WriteClass(object->GetRuntimeClass());
  m_storeMap[object] = NextIndex();
  // Serialize is not const, but storing only reads the object.
  const_cast<CObject*>(object)->Serialize(*this);
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* requested, UINT* schema, DWORD* objectTag) {
  CheckLoading();
  if (requested != nullptr && (requested->m_wSchema & 0xFFFF) == 0xFFFF) AfxThrowNotSupportedException();
  WORD word = ReadWord();
  DWORD tag = word == kBigTag ? ReadDWord()
                              : (static_cast<DWORD>(word & kClassTag) << 16) | (word & ~kClassTag);

  const CRuntimeClass* cls = nullptr;
  UINT loadedSchema = 0;
  if (word == kNewClassTag) {
    WORD storedSchema = ReadWord();
    WORD nameLength = ReadWord();
    if (nameLength >= kMaxClassName) Throw(CArchiveException::badClass);
    char name[kMaxClassName];
    if (Read(name, nameLength) != nameLength) Throw(CArchiveException::endOfFile);
    if (std::memchr(name, 0, nameLength) != nullptr) Throw(CArchiveException::badClass);
    cls = CRuntimeClass::FromName(std::string(name, nameLength).c_str());
    if (cls == nullptr || !cls->IsSerializable()) Throw(CArchiveException::badClass);
    if (SchemaNumber(cls) != storedSchema && (cls->m_wSchema & VERSIONABLE_SCHEMA) == 0) {
      Throw(CArchiveException::badSchema);
    }
    loadedSchema = storedSchema;
    NextIndex();
    m_loadArray.push_back(LoadEntry{cls, nullptr, loadedSchema, false});
  } else if ((tag & kBigClassTag) != 0) {
    DWORD index = tag & ~kBigClassTag;
    if (index == 0 || index >= m_loadArray.size() || m_loadArray[index].cls == nullptr) {
      Throw(CArchiveException::badIndex);
    }
    cls = m_loadArray[index].cls;
    loadedSchema = m_loadArray[index].schema;
  } else {
    // An object tag where only a class may stand.
    if (objectTag == nullptr) Throw(CArchiveException::badIndex);
    *objectTag = tag;
    return nullptr;
  }
  if (requested != nullptr && !cls->IsDerivedFrom(requested)) Throw(CArchiveException::badClass);
  if (schema != nullptr) *schema = loadedSchema;
  if (objectTag != nullptr) *objectTag = tag;
  return const_cast<CRuntimeClass*>(cls);
}

CObject* CArchive::ReadObject(const CRuntimeClass* requested) {
  LoadScope scope(*this);
  UINT schema = 0;
  DWORD tag = 0;
  CRuntimeClass* cls = ReadClass(requested, &schema, &tag);
  if (cls == nullptr) {
    if (tag == 0) return nullptr;
    if (tag >= m_loadArray.size() || m_loadArray[tag].cls != nullptr) Throw(CArchiveException::badIndex);
    CObject* existing = m_loadArray[tag].object;
    if (existing != nullptr && requested != nullptr && !existing->IsKindOf(requested)) {
      Throw(CArchiveException::badClass);
    }
    return existing;
  }
  CObject* object = cls->CreateObject();
  if (object == nullptr) AfxThrowMemoryException();
  NextIndex();
  // Held from here on: a failure anywhere in this load deletes it (see LoadScope).
  m_loadArray.push_back(LoadEntry{nullptr, object, 0, true});
  UINT savedSchema = m_nObjectSchema;
  m_nObjectSchema = schema;
  try {
    object->Serialize(*this);
  } catch (...) {
    m_nObjectSchema = savedSchema;
    throw;
  }
  m_nObjectSchema = savedSchema;
  return object;
}

CArchive::LoadScope::LoadScope(CArchive& ar)
    : m_ar(ar), m_nFirst(ar.m_loadArray.size()), m_nUncaught(std::uncaught_exceptions()) {
  ++m_ar.m_nLoadDepth;
}

CArchive::LoadScope::~LoadScope() { m_ar.EndLoad(m_nFirst, std::uncaught_exceptions() > m_nUncaught); }

void CArchive::EndLoad(size_t first, bool failed) {
  --m_nLoadDepth;
  if (!failed && m_nLoadDepth > 0) return;
  // Newest first: a later object may point at an earlier one, never the reverse.
  for (size_t i = m_loadArray.size(); i-- > first;) {
    LoadEntry& entry = m_loadArray[i];
    if (!entry.held) continue;
    entry.held = false;
    if (failed) {
      delete entry.object;
      entry.object = nullptr;
    }
  }
}

void CArchive::SerializeClass(const CRuntimeClass* classRef) {
  if (IsStoring()) {
    WriteClass(classRef);
  } else {
    ReadClass(classRef);
  }
}

void CArchive::MapObject(const CObject* object) {
  if (IsStoring()) {
    DWORD index = NextIndex();
    if (object != nullptr) m_storeMap[object] = index;
  } else {
    NextIndex();
    m_loadArray.push_back(LoadEntry{nullptr, const_cast<CObject*>(object), 0, false});
  }
}

void CArchive::UnmapObject(const CObject* object) {
  if (object == nullptr) return;
  for (size_t i = m_loadArray.size(); i-- > 1;) {
    if (m_loadArray[i].cls == nullptr && m_loadArray[i].object == object) {
      m_loadArray[i].object = nullptr;
      m_loadArray[i].held = false;
      return;
    }
  }
}

UINT CArchive::GetObjectSchema() {
  UINT schema = m_nObjectSchema;
  m_nObjectSchema = static_cast<UINT>(-1);
  return schema;
}
