// CObject and run-time class records.
//
// Each class with a record names it with DECLARE_DYNAMIC / DECLARE_DYNCREATE /
// DECLARE_SERIAL in its body and IMPLEMENT_* in one source file. The IMPLEMENT
// macros register the record with the process-wide list during static
// initialisation; the list itself is created on first use, so the order of
// static initialisation across files does not matter. Libraries holding such
// classes are linked as OBJECT libraries so no record is dropped by the linker.
#pragma once

#include <string>

#include "platform/base/wintypes.h"

class CObject;
class CArchive;
class CDumpContext;

#define VERSIONABLE_SCHEMA 0x80000000u

struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;  // 0xFFFF for classes that cannot be serialized
  CObject* (*m_pfnCreateObject)();
  CRuntimeClass* (*m_pfnGetBaseClass)();

  CRuntimeClass* GetBaseClass() const { return m_pfnGetBaseClass != nullptr ? m_pfnGetBaseClass() : nullptr; }
  // A new default-constructed instance on the heap, or null when the class has no creation function.
  CObject* CreateObject() const;
  BOOL IsDerivedFrom(const CRuntimeClass* base) const;
  BOOL IsSerializable() const { return m_wSchema != 0xFFFF && m_pfnCreateObject != nullptr; }

  // Registered record of that exact class name, or null.
  static CRuntimeClass* FromName(LPCSTR className);
  static CRuntimeClass* FromName(LPCWSTR className);
  static CObject* CreateObject(LPCSTR className);
  static CObject* CreateObject(LPCWSTR className);
};

// Registers a record with the process-wide list (called by IMPLEMENT_*).
void AfxClassInit(CRuntimeClass* record);

// Calls `visit` for every registered record (for tests and diagnostics).
void AfxForEachClass(void (*visit)(const CRuntimeClass* record, void* context), void* context);

struct AFX_CLASSINIT {
  explicit AFX_CLASSINIT(CRuntimeClass* record) { AfxClassInit(record); }
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

#define DECLARE_DYNAMIC(class_name)                     \
 public:                                                \
  static CRuntimeClass class##class_name;               \
  static CRuntimeClass* GetThisClass();                 \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define DECLARE_SERIAL(class_name)  \
  DECLARE_DYNCREATE(class_name)     \
  friend CArchive& operator>>(CArchive& ar, class_name*& object);

#define AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, create)                    \
  CRuntimeClass class_name::class##class_name = {#class_name, sizeof(class_name), schema,   \
                                                 create, &base_name::GetThisClass};         \
  CRuntimeClass* class_name::GetThisClass() { return &class_name::class##class_name; }      \
  CRuntimeClass* class_name::GetRuntimeClass() const { return &class_name::class##class_name; } \
  static const AFX_CLASSINIT _init_##class_name(&class_name::class##class_name);

#define IMPLEMENT_DYNAMIC(class_name, base_name) \
  AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_name)                          \
  CObject* class_name::CreateObject() { return new class_name; }            \
  AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_name, 0xFFFF, class_name::CreateObject)

// The extraction operator reads an object of this class (or a derived one) from an archive.
#define IMPLEMENT_SERIAL(class_name, base_name, schema)                                      \
  CObject* class_name::CreateObject() { return new class_name; }                             \
  AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, class_name::CreateObject)        \
  CArchive& operator>>(CArchive& ar, class_name*& object) {                                  \
    object = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));             \
    return ar;                                                                               \
  }

class CObject {
 public:
  virtual CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject() = default;
  virtual void Serialize(CArchive& ar);
  virtual void AssertValid() const {}
  virtual void Dump(CDumpContext& dc) const;

  BOOL IsKindOf(const CRuntimeClass* cls) const;
  BOOL IsSerializable() const;

  static CRuntimeClass classCObject;
  static CRuntimeClass* GetThisClass() { return &classCObject; }

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

// Diagnostic output target of Dump; collects text.
class CDumpContext {
 public:
  CDumpContext& operator<<(LPCWSTR text);
  CDumpContext& operator<<(LPCSTR text);
  CDumpContext& operator<<(long long value);
  const char16_t* text() const { return text_.c_str(); }

 private:
  std::u16string text_;
};
