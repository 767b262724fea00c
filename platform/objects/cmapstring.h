// Maps with CString keys (compared exactly, case matters): CMapStringToPtr,
// CMapStringToOb (serializable; values are CObject pointers, not owned) and
// CMapStringToString (serializable). A chained hash table; iteration with
// GetStartPosition/GetNextAssoc visits every entry once, in bucket order.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/objects/cobject.h"
#include "platform/objects/position.h"

template <class V>
class CStringKeyedMap : public CObject {
 public:
  explicit CStringKeyedMap(INT_PTR blockSize = 10) { (void)blockSize; }
  ~CStringKeyedMap() override { RemoveAll(); }
  CStringKeyedMap(const CStringKeyedMap&) = delete;
  CStringKeyedMap& operator=(const CStringKeyedMap&) = delete;

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }
  UINT GetHashTableSize() const { return m_nHashTableSize; }
  // Sets the bucket count; only while the map is empty.
  void InitHashTable(UINT size, BOOL allocNow = TRUE) {
    (void)allocNow;
    if (m_nCount == 0 && size > 0) {
      m_buckets.clear();
      m_nHashTableSize = size;
    }
  }

  BOOL Lookup(LPCWSTR key, V& value) const {
    const Assoc* a = Find(key);
    if (a == nullptr) return FALSE;
    value = a->value;
    return TRUE;
  }
  V& operator[](LPCWSTR key) {
    Assoc* a = Find(key);
    return a != nullptr ? a->value : Insert(key)->value;
  }
  void SetAt(LPCWSTR key, const V& value) { (*this)[key] = value; }
  BOOL RemoveKey(LPCWSTR key) {
    if (m_buckets.empty()) return FALSE;
    std::unique_ptr<Assoc>* link = &m_buckets[Bucket(key)];
    for (; *link != nullptr; link = &(*link)->next) {
      if ((*link)->key == SafeKey(key)) {
        *link = std::move((*link)->next);
        --m_nCount;
        return TRUE;
      }
    }
    return FALSE;
  }
  void RemoveAll() {
    // Chains are unlinked one by one so a long chain cannot exhaust the stack.
    for (auto& head : m_buckets) {
      while (head != nullptr) head = std::move(head->next);
    }
    m_buckets.clear();
    m_nCount = 0;
  }

  POSITION GetStartPosition() const { return ToPosition(FirstFrom(0)); }
  // Hands out the entry at `position` and moves it to the next one (null after the last).
  void GetNextAssoc(POSITION& position, CString& key, V& value) const {
    const Assoc* a = reinterpret_cast<const Assoc*>(position);
    key = a->key;
    value = a->value;
    const Assoc* next = a->next != nullptr ? a->next.get() : FirstFrom(Bucket(a->key) + 1);
    position = ToPosition(next);
  }

  static UINT HashKey(LPCWSTR key) {
    UINT hash = 5381;
    for (; key != nullptr && *key != 0; ++key) hash = hash * 33 + *key;
    return hash;
  }

 private:
  struct Assoc {
    std::unique_ptr<Assoc> next;
    CString key;
    V value{};
  };
  static LPCWSTR SafeKey(LPCWSTR key) { return key != nullptr ? key : u""; }
  static POSITION ToPosition(const Assoc* a) { return reinterpret_cast<POSITION>(const_cast<Assoc*>(a)); }
  UINT Bucket(LPCWSTR key) const { return HashKey(key) % m_nHashTableSize; }
  const Assoc* FirstFrom(UINT bucket) const {
    for (UINT b = bucket; b < m_buckets.size(); ++b) {
      if (m_buckets[b] != nullptr) return m_buckets[b].get();
    }
    return nullptr;
  }
  Assoc* Find(LPCWSTR key) const {
    if (m_buckets.empty()) return nullptr;
    for (Assoc* a = m_buckets[Bucket(key)].get(); a != nullptr; a = a->next.get()) {
      if (a->key == SafeKey(key)) return a;
    }
    return nullptr;
  }
  Assoc* Insert(LPCWSTR key) {
    if (m_buckets.empty()) m_buckets.resize(m_nHashTableSize);
    auto a = std::make_unique<Assoc>();
    a->key = SafeKey(key);
    std::unique_ptr<Assoc>& head = m_buckets[Bucket(key)];
    a->next = std::move(head);
    head = std::move(a);
    ++m_nCount;
    return head.get();
  }

  std::vector<std::unique_ptr<Assoc>> m_buckets;
  UINT m_nHashTableSize = 17;
  INT_PTR m_nCount = 0;
};

class CMapStringToPtr : public CStringKeyedMap<void*> {
  DECLARE_DYNAMIC(CMapStringToPtr)
 public:
  using CStringKeyedMap<void*>::CStringKeyedMap;
};

class CMapStringToOb : public CStringKeyedMap<CObject*> {
  DECLARE_SERIAL(CMapStringToOb)
 public:
  using CStringKeyedMap<CObject*>::CStringKeyedMap;
  // The count, then each key and its object reference; loading adds to the
  // map, all entries or (when the load fails) none.
  void Serialize(CArchive& ar) override;
};

class CMapStringToString : public CStringKeyedMap<CString> {
  DECLARE_SERIAL(CMapStringToString)
 public:
  using CStringKeyedMap<CString>::CStringKeyedMap;
  // The count, then each key and its value; loading adds to the map, all
  // entries or (when the load fails) none.
  void Serialize(CArchive& ar) override;
};
