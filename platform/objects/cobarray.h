// Growable arrays: CObArray (CObject pointers, not owned), CPtrArray,
// CDWordArray and CStringArray. The serializable ones store the element count
// and then each element; loading replaces the contents.
#pragma once

#include <vector>

#include "platform/base/cstring.h"
#include "platform/objects/cobject.h"

// Shared base of the arrays, a thin layer over std::vector with signed indexes. Element access
// goes through at(), so a bad index throws std::out_of_range; a negative one fails too, as the
// cast turns it into a huge value.
template <class T>
class CArrayOf : public CObject {
 public:
  CArrayOf() = default;
  CArrayOf(const CArrayOf&) = delete;
  CArrayOf& operator=(const CArrayOf&) = delete;

  INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  // Gives -1 for an empty array, so loops running up to and including it do nothing.
  INT_PTR GetUpperBound() const { return GetSize() - 1; }
  BOOL IsEmpty() const { return m_data.empty(); }
  // New elements are zero (empty); growBy is accepted for compatibility and not needed.
  void SetSize(INT_PTR newSize, INT_PTR growBy = -1) {
    (void)growBy;
    // A negative size empties the array.
    m_data.resize(newSize > 0 ? static_cast<size_t>(newSize) : 0, T());
  }
  void FreeExtra() { m_data.shrink_to_fit(); }
  void RemoveAll() { m_data.clear(); }

  const T& GetAt(INT_PTR index) const { return m_data.at(static_cast<size_t>(index)); }
  void SetAt(INT_PTR index, const T& element) { m_data.at(static_cast<size_t>(index)) = element; }
  T& ElementAt(INT_PTR index) { return m_data.at(static_cast<size_t>(index)); }
  const T& operator[](INT_PTR index) const { return GetAt(index); }
  T& operator[](INT_PTR index) { return ElementAt(index); }
  const T* GetData() const { return m_data.data(); }
  T* GetData() { return m_data.data(); }

  void SetAtGrow(INT_PTR index, const T& element) {
    // Setting index 5 in an array of 2 makes the size 6, with default values at 2 to 4.
    if (index >= GetSize()) SetSize(index + 1);
    SetAt(index, element);
  }
  INT_PTR Add(const T& element) {
    m_data.push_back(element);
    return GetUpperBound();
  }
  // Appends the other array's elements; returns the index of the first one.
  INT_PTR Append(const CArrayOf& other) {
    INT_PTR first = GetSize();
    // The copy allows an array to be appended to itself, since vector::insert must not take a
    // range from its own vector.
    std::vector<T> copy(other.m_data);
    m_data.insert(m_data.end(), copy.begin(), copy.end());
    return first;
  }
  void Copy(const CArrayOf& other) {
    if (&other != this) m_data = other.m_data;
  }
  void InsertAt(INT_PTR index, const T& element, INT_PTR count = 1) {
    // An index past the end first pads with default elements, so the insertion point exists.
    if (index > GetSize()) SetSize(index);
    m_data.insert(m_data.begin() + index, static_cast<size_t>(count), element);
  }
  void InsertAt(INT_PTR start, const CArrayOf* other) {
    std::vector<T> copy(other->m_data);
    if (start > GetSize()) SetSize(start);
    m_data.insert(m_data.begin() + start, copy.begin(), copy.end());
  }
  void RemoveAt(INT_PTR index, INT_PTR count = 1) {
    // Unlike GetAt, erase checks nothing: index and count must not be negative, and index + count
    // must not exceed the size.
    m_data.erase(m_data.begin() + index, m_data.begin() + index + count);
  }

 protected:
  std::vector<T> m_data;
};

class CObArray : public CArrayOf<CObject*> {
  DECLARE_SERIAL(CObArray)
 public:
  void Serialize(CArchive& ar) override;
};

// Has a class record but no creation function or Serialize override, so it cannot be created by
// class name.
class CPtrArray : public CArrayOf<void*> {
  DECLARE_DYNAMIC(CPtrArray)
};

class CDWordArray : public CArrayOf<DWORD> {
  DECLARE_SERIAL(CDWordArray)
 public:
  void Serialize(CArchive& ar) override;
};

class CStringArray : public CArrayOf<CString> {
  DECLARE_SERIAL(CStringArray)
 public:
  void Serialize(CArchive& ar) override;
};
