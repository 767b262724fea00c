// Doubly linked lists of pointers: CObList (serializable, of CObject
// pointers) and CPtrList (of untyped pointers). Neither owns its elements.
// Nodes come from blocks of `blockSize` nodes and are recycled through a free
// chain; the blocks are released together when the list becomes empty.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/objects/cobject.h"
#include "platform/objects/position.h"

// Shared base of the lists. Used nodes are linked both ways between head and tail; spare ones hang
// on the free chain through next alone. InsertBefore, InsertAfter and RemoveAt do all the linking,
// and the add and remove calls for either end go through them.
template <class T>
class CPointerList : public CObject {
 public:
  // A block size of zero or less becomes 10, because NewNode relies on a fresh block supplying at
  // least one node.
  explicit CPointerList(INT_PTR blockSize = 10) : m_nBlockSize(blockSize > 0 ? blockSize : 10) {}
  ~CPointerList() override { RemoveAll(); }
  CPointerList(const CPointerList&) = delete;
  CPointerList& operator=(const CPointerList&) = delete;

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  // GetHead, GetTail, RemoveHead and RemoveTail need a non-empty list; they follow the end pointer
  // without a null test.
  T& GetHead() { return m_pNodeHead->data; }
  const T& GetHead() const { return m_pNodeHead->data; }
  T& GetTail() { return m_pNodeTail->data; }
  const T& GetTail() const { return m_pNodeTail->data; }
  T RemoveHead() {
    Node* node = m_pNodeHead;
    // Copied out first, since removing the last element frees the block that holds the node.
    T data = node->data;
    RemoveAt(ToPosition(node));
    return data;
  }
  T RemoveTail() {
    Node* node = m_pNodeTail;
    T data = node->data;
    RemoveAt(ToPosition(node));
    return data;
  }

  POSITION AddHead(T element) { return InsertBefore(GetHeadPosition(), element); }
  POSITION AddTail(T element) { return InsertAfter(GetTailPosition(), element); }
  void AddHead(const CPointerList* other) {
    // Walks the other list backwards so its order survives: putting 1, 2 in front of 3 adds 2,
    // then 1, and gives 1, 2, 3.
    for (POSITION p = other->GetTailPosition(); p != nullptr;) AddHead(other->GetPrev(p));
  }
  void AddTail(const CPointerList* other) {
    for (POSITION p = other->GetHeadPosition(); p != nullptr;) AddTail(other->GetNext(p));
  }
  void RemoveAll() {
    // Nodes live inside the blocks, so this frees used and spare ones together, and the pointers
    // into them must be reset with it.
    m_blocks.clear();
    m_pNodeHead = m_pNodeTail = m_pNodeFree = nullptr;
    m_nCount = 0;
  }

  POSITION GetHeadPosition() const { return ToPosition(m_pNodeHead); }
  POSITION GetTailPosition() const { return ToPosition(m_pNodeTail); }
  // The element at `position`; `position` moves on (null after the last).
  T& GetNext(POSITION& position) { return Step(position, true); }
  const T& GetNext(POSITION& position) const { return const_cast<CPointerList*>(this)->Step(position, true); }
  T& GetPrev(POSITION& position) { return Step(position, false); }
  const T& GetPrev(POSITION& position) const { return const_cast<CPointerList*>(this)->Step(position, false); }
  T& GetAt(POSITION position) { return ToNode(position)->data; }
  const T& GetAt(POSITION position) const { return ToNode(position)->data; }
  void SetAt(POSITION position, T element) { ToNode(position)->data = element; }

  // Needs a valid, non-null position. A missing neighbour means the node was at an end, so the
  // head or tail pointer is updated instead. To remove while iterating, call GetNext first and
  // then remove the saved old position.
  void RemoveAt(POSITION position) {
    Node* node = ToNode(position);
    (node->prev != nullptr ? node->prev->next : m_pNodeHead) = node->next;
    (node->next != nullptr ? node->next->prev : m_pNodeTail) = node->prev;
    // From here next links the free chain, so the removed position can no longer be used to
    // iterate.
    node->next = m_pNodeFree;
    m_pNodeFree = node;
    if (--m_nCount == 0) RemoveAll();
  }
  // A null position inserts at the head (InsertBefore) or the tail (InsertAfter).
  POSITION InsertBefore(POSITION position, T element) {
    Node* at = ToNode(position);
    Node* node = NewNode(at != nullptr ? at->prev : nullptr, at, element);
    if (at == nullptr) {
      node->next = m_pNodeHead;
      if (m_pNodeHead != nullptr) m_pNodeHead->prev = node;
      m_pNodeHead = node;
      // In an empty list the new node is both head and tail.
      if (m_pNodeTail == nullptr) m_pNodeTail = node;
      return ToPosition(node);
    }
    (at->prev != nullptr ? at->prev->next : m_pNodeHead) = node;
    // Set only after the line above has used the old at->prev to reach the preceding node.
    at->prev = node;
    return ToPosition(node);
  }
  POSITION InsertAfter(POSITION position, T element) {
    Node* at = ToNode(position);
    Node* node = NewNode(at, at != nullptr ? at->next : nullptr, element);
    if (at == nullptr) {
      node->prev = m_pNodeTail;
      if (m_pNodeTail != nullptr) m_pNodeTail->next = node;
      m_pNodeTail = node;
      if (m_pNodeHead == nullptr) m_pNodeHead = node;
      return ToPosition(node);
    }
    (at->next != nullptr ? at->next->prev : m_pNodeTail) = node;
    // As in InsertBefore, the old at->next had to be used before it is overwritten.
    at->next = node;
    return ToPosition(node);
  }

  // Position of the first node holding `element` after `startAfter` (or from the head).
  POSITION Find(T element, POSITION startAfter = nullptr) const {
    // Starting behind startAfter lets a caller pass the previous result to find the next match.
    // Null means a search from the head, so a loop must stop when Find returns null or it starts
    // over.
    Node* node = startAfter != nullptr ? ToNode(startAfter)->next : m_pNodeHead;
    for (; node != nullptr; node = node->next) {
      if (node->data == element) return ToPosition(node);
    }
    return nullptr;
  }
  POSITION FindIndex(INT_PTR index) const {
    // The index is zero-based; with 3 elements, 0 to 2 are found and 3 gives null.
    if (index < 0 || index >= m_nCount) return nullptr;
    Node* node = m_pNodeHead;
    while (index-- > 0) node = node->next;
    return ToPosition(node);
  }

 private:
  struct Node {
    Node* next;
    Node* prev;
    T data;
  };
  // A POSITION is the node's address. Nodes never move, so it survives insertions and the removal
  // of other nodes, until its own node is removed or the list is emptied.
  static POSITION ToPosition(Node* node) { return reinterpret_cast<POSITION>(node); }
  static Node* ToNode(POSITION position) { return reinterpret_cast<Node*>(position); }

  T& Step(POSITION& position, bool forward) {
    Node* node = ToNode(position);
    // Advanced before the element is returned, so the caller already holds the neighbour's
    // position.
    position = ToPosition(forward ? node->next : node->prev);
    return node->data;
  }
  // Takes a spare node, fills it and counts it, but leaves the neighbours' links and the head and
  // tail to the caller.
  Node* NewNode(Node* prev, Node* next, T element) {
    if (m_pNodeFree == nullptr) {
      m_blocks.emplace_back(new Node[static_cast<size_t>(m_nBlockSize)]);
      Node* block = m_blocks.back().get();
      // Runs from the last node to the first so that nodes are handed out in address order: a
      // block of 3 gives the chain 0, 1, 2.
      for (INT_PTR i = m_nBlockSize - 1; i >= 0; --i) {
        block[i].next = m_pNodeFree;
        m_pNodeFree = &block[i];
      }
    }
    Node* node = m_pNodeFree;
    m_pNodeFree = node->next;
    node->prev = prev;
    node->next = next;
    node->data = element;
    ++m_nCount;
    return node;
  }

  Node* m_pNodeHead = nullptr;
  Node* m_pNodeTail = nullptr;
  INT_PTR m_nCount = 0;
  Node* m_pNodeFree = nullptr;
  // Growth of this vector moves only the owning pointers, not the node arrays, so node addresses
  // stay valid.
  std::vector<std::unique_ptr<Node[]>> m_blocks;
  INT_PTR m_nBlockSize;
};

class CObList : public CPointerList<CObject*> {
  DECLARE_SERIAL(CObList)
 public:
  explicit CObList(INT_PTR blockSize = 10) : CPointerList<CObject*>(blockSize) {}
  // The count, then every element as an object reference; loading appends.
  void Serialize(CArchive& ar) override;
};

// A list of strings (by value).
class CStringList : public CPointerList<CString> {
  DECLARE_DYNAMIC(CStringList)
 public:
  explicit CStringList(INT_PTR blockSize = 10) : CPointerList<CString>(blockSize) {}
};

// Elements are untyped, so removing one or destroying the list never frees what it points to.
class CPtrList : public CPointerList<void*> {
  DECLARE_DYNAMIC(CPtrList)
 public:
  explicit CPtrList(INT_PTR blockSize = 10) : CPointerList<void*>(blockSize) {}
};
