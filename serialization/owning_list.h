// VT_COwningList<T>: a list of pointers to serializable objects of class T
// (or classes derived from it) that may own its elements. An owning list
// deletes its elements when cleared or destroyed, clones them when assigned
// and stores the elements themselves; a non-owning list only holds pointers.
//
// Archive form: version word 1, owns-elements byte; owning: element-class
// byte (+ class reference), count, then per element a same-class marker byte
// and either the bare body (marker 1) or an object reference (marker 0).
// Non-owning: count, then each pointer as a 32-bit value.
//
// Loading treats the stream as outside input: it appends only objects it has
// just created itself, of class T or derived from it. A stream in the
// non-owning form (raw pointers from another process), a marker 1 without an
// element class, and a reference to an object already loaded (which the list
// would then own twice) or to no object are rejected with CArchiveException.
#pragma once

#include <memory>

#include "platform/objects/carchive.h"
#include "platform/objects/coblist.h"

// The list layer: a doubly linked list of element pointers in node blocks,
// with no run-time class of its own. Its plain archive form carries pointer
// values, which mean nothing outside the writing process: it is written, but
// refused on loading.
template <class T>
class VT_CPtrNodeList : public CPointerList<T*> {
 public:
  explicit VT_CPtrNodeList(INT_PTR blockSize) : CPointerList<T*>(blockSize) {}

  void Serialize(CArchive& ar) override {
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
      StorePointers(ar);
    } else {
      RejectPointers();
    }
  }

 protected:
  void StorePointers(CArchive& ar) const {
    ar.WriteCount(static_cast<DWORD_PTR>(this->GetCount()));
    // The device's pointers are 32-bit; only the low half of a host pointer fits.
    for (POSITION p = this->GetHeadPosition(); p != nullptr;) {
      ar << static_cast<DWORD>(reinterpret_cast<uintptr_t>(this->GetNext(p)));
    }
  }
  [[noreturn]] static void RejectPointers() { AfxThrowArchiveException(CArchiveException::genericException); }
};

template <class T>
class VT_COwningList : public VT_CPtrNodeList<T> {
 public:
  static constexpr WORD kListFormVersion = 1;

  explicit VT_COwningList(BOOL ownsElements = TRUE, INT_PTR blockSize = 10,
                          const CRuntimeClass* elementClass = nullptr)
      : VT_CPtrNodeList<T>(blockSize), m_bOwnsElements(ownsElements), m_pElementClass(elementClass) {}
  VT_COwningList(const VT_COwningList& other) : VT_CPtrNodeList<T>(10) { *this = other; }
  ~VT_COwningList() override { Clear(); }

  VT_COwningList& operator=(const VT_COwningList& other) {
    if (&other == this) return *this;
    Clear();
    m_bOwnsElements = other.m_bOwnsElements;
    m_pElementClass = other.m_pElementClass;
    for (POSITION p = other.GetHeadPosition(); p != nullptr;) {
      T* element = other.GetNext(p);
      if (!m_bOwnsElements || element == nullptr) {
        this->AddTail(element);
        continue;
      }
      std::unique_ptr<T> copy(CloneElement(element));
      this->AddTail(copy.get());
      copy.release();
    }
    return *this;
  }

  // With owned elements deletes them; then unlinks every node.
  void Clear() {
    if (m_bOwnsElements) {
      for (POSITION p = this->GetHeadPosition(); p != nullptr;) delete this->GetNext(p);
    }
    this->RemoveAll();
  }

  // A new element on the heap, copy-constructed from `element`.
  virtual T* CloneElement(const T* element) const { return new T(*element); }

  void Serialize(CArchive& ar) override {
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
      Store(ar);
    } else {
      Load(ar);
    }
  }

  BOOL OwnsElements() const { return m_bOwnsElements; }
  const CRuntimeClass* ElementClass() const { return m_pElementClass; }

 protected:
  void Store(CArchive& ar) const {
    ar << kListFormVersion << static_cast<BYTE>(m_bOwnsElements ? 1 : 0);
    if (!m_bOwnsElements) {
      this->StorePointers(ar);
      return;
    }
    ar << static_cast<BYTE>(m_pElementClass != nullptr ? 1 : 0);
    if (m_pElementClass != nullptr) ar.WriteClass(m_pElementClass);
    ar.WriteCount(static_cast<DWORD_PTR>(this->GetCount()));
    for (POSITION p = this->GetHeadPosition(); p != nullptr;) {
      T* element = this->GetNext(p);
      bool sameClass = m_pElementClass != nullptr && element != nullptr &&
                       element->GetRuntimeClass() == m_pElementClass;
      ar << static_cast<BYTE>(sameClass ? 1 : 0);
      if (sameClass) {
        element->Serialize(ar);
      } else {
        ar << element;
      }
    }
  }

  // Appends after the elements already held (the owner clears first when it must).
  void Load(CArchive& ar) {
    WORD version = 0;
    BYTE owns = 0;
    ar >> version >> owns;
    if (owns == 0) this->RejectPointers();
    // Taking ownership would also take the elements already held, which
    // belong to someone else: the owning form loads only into an owning or
    // an empty list.
    if (!m_bOwnsElements && !this->IsEmpty()) AfxThrowArchiveException(CArchiveException::genericException);
    m_bOwnsElements = TRUE;
    BYTE hasClass = 0;
    ar >> hasClass;
    // The class sent with the stream serves this load only.
    const CRuntimeClass* streamClass = hasClass != 0 ? ar.ReadClass(RUNTIME_CLASS(T)) : nullptr;
    DWORD_PTR count = ar.ReadCount();
    for (DWORD_PTR i = 0; i < count; ++i) {
      BYTE marker = 0;
      ar >> marker;
      std::unique_ptr<CObject> element(marker != 0 ? ReadBody(ar, streamClass) : ReadNewObject(ar));
      this->AddTail(static_cast<T*>(element.get()));
      element.release();
    }
  }

  static CObject* ReadBody(CArchive& ar, const CRuntimeClass* streamClass) {
    if (streamClass == nullptr) AfxThrowArchiveException(CArchiveException::genericException);
    std::unique_ptr<CObject> element(streamClass->CreateObject());
    if (element == nullptr) AfxThrowMemoryException();
    element->Serialize(ar);
    return element.release();
  }

  // Reads an object reference that must bring a new object of class T.
  static CObject* ReadNewObject(CArchive& ar) {
    UINT schema = 0;
    DWORD tag = 0;
    CRuntimeClass* cls = ar.ReadClass(RUNTIME_CLASS(T), &schema, &tag);
    if (cls == nullptr) AfxThrowArchiveException(CArchiveException::genericException);
    std::unique_ptr<CObject> element(cls->CreateObject());
    if (element == nullptr) AfxThrowMemoryException();
    // Numbered before its body, as the storing side did.
    ar.MapObject(element.get());
    ar.SetObjectSchema(schema);
    try {
      element->Serialize(ar);
    } catch (...) {
      // It is deleted on the way out: no later reference may reach it.
      ar.UnmapObject(element.get());
      throw;
    }
    return element.release();
  }

  BOOL m_bOwnsElements;
  const CRuntimeClass* m_pElementClass;
};
