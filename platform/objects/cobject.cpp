/*
 * Keeps a process-wide list of class records and answers questions about class identity from it.
 * Static AFX_CLASSINIT objects add records through AfxClassInit, and FromName searches them so
 * that CreateObject can build an instance from a name. Inheritance tests need no list: they follow
 * the base links from record to record.
 */
#include "platform/objects/cobject.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/base/codepage.h"

namespace {

// The mutex guards the vector; the records are static objects that the list only points to.
struct ClassList {
  std::mutex mutex;
  std::vector<CRuntimeClass*> records;
};

// Never destroyed: records may be looked up during static destruction.
ClassList& Classes() {
  static ClassList* list = new ClassList;
  return *list;
}

}  // namespace

// CObject's record ends each base chain: its null base function makes GetBaseClass return null.
CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, nullptr, nullptr};
static const AFX_CLASSINIT _init_CObject(&CObject::classCObject);

void AfxClassInit(CRuntimeClass* record) {
  ClassList& list = Classes();
  std::lock_guard<std::mutex> lock(list.mutex);
  list.records.push_back(record);
}

void AfxForEachClass(void (*visit)(const CRuntimeClass*, void*), void* context) {
  std::vector<CRuntimeClass*> copy;
  {
    ClassList& list = Classes();
    std::lock_guard<std::mutex> lock(list.mutex);
    copy = list.records;
  }
  // Visits run on a copy with the lock released, so a visitor may call FromName, which locks the
  // same non-recursive mutex. Records added meanwhile are not visited.
  for (auto* r : copy) visit(r, context);
}

CObject* CRuntimeClass::CreateObject() const {
  return m_pfnCreateObject != nullptr ? m_pfnCreateObject() : nullptr;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  // The walk starts at the class itself, so a class counts as derived from itself. Records are
  // compared by address, not by name.
  for (const CRuntimeClass* c = this; c != nullptr; c = c->GetBaseClass()) {
    if (c == base) return TRUE;
  }
  return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR className) {
  if (className == nullptr) return nullptr;
  ClassList& list = Classes();
  std::lock_guard<std::mutex> lock(list.mutex);
  for (auto* r : list.records) {
    if (std::strcmp(r->m_lpszClassName, className) == 0) return r;
  }
  return nullptr;
}

CRuntimeClass* CRuntimeClass::FromName(LPCWSTR className) {
  return className == nullptr ? nullptr : FromName(WideToAnsi(className).c_str());
}

CObject* CRuntimeClass::CreateObject(LPCSTR className) {
  CRuntimeClass* r = FromName(className);
  // Null means either an unknown name or a class without a creation function.
  return r != nullptr ? r->CreateObject() : nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCWSTR className) {
  CRuntimeClass* r = FromName(className);
  return r != nullptr ? r->CreateObject() : nullptr;
}

CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

void CObject::Serialize(CArchive&) {}

void CObject::Dump(CDumpContext& dc) const {
  dc << "a " << GetRuntimeClass()->m_lpszClassName << " at object\n";
}

BOOL CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

// Looks only at the schema, whereas CRuntimeClass::IsSerializable also requires a creation
// function.
BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

CDumpContext& CDumpContext::operator<<(LPCWSTR text) {
  if (text != nullptr) text_ += text;
  return *this;
}

CDumpContext& CDumpContext::operator<<(LPCSTR text) {
  if (text != nullptr) text_ += AnsiToWide(text);
  return *this;
}

CDumpContext& CDumpContext::operator<<(long long value) {
  text_ += Utf8ToWide(std::to_string(value));
  return *this;
}
