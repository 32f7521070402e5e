// Intrusive doubly linked list. A node type T derives from
// CZqKernel_List_Node<T>; the list links nodes but does not own them: whoever
// fills a list frees its nodes. The list has no lock; its users guard it.
#pragma once

#include <cstdint>

template <typename T>
class CZqKernel_List;

template <typename T>
class CZqKernel_List_Node {
 public:
  CZqKernel_List_Node() = default;
  // A copy is a new object that no list holds: it starts unlinked, and
  // assigning to a node keeps the links of the node assigned to.
  CZqKernel_List_Node(const CZqKernel_List_Node&) {}
  CZqKernel_List_Node& operator=(const CZqKernel_List_Node&) { return *this; }
  virtual ~CZqKernel_List_Node() = default;

  // 1 when a list holds the node, else 0.
  virtual int InList() const { return m_pList != nullptr ? 1 : 0; }

  T* Prev() const { return m_pPrev; }
  T* Next() const { return m_pNext; }
  CZqKernel_List<T>* Owner() const { return m_pList; }

 private:
  friend class CZqKernel_List<T>;
  T* m_pPrev = nullptr;
  T* m_pNext = nullptr;
  CZqKernel_List<T>* m_pList = nullptr;
};

template <typename T>
class CZqKernel_List {
 public:
  CZqKernel_List() = default;
  CZqKernel_List(const CZqKernel_List&) = delete;
  CZqKernel_List& operator=(const CZqKernel_List&) = delete;
  // Forgets the nodes without touching them; their owner frees them.
  virtual ~CZqKernel_List() {
    m_pFirst = nullptr;
    m_pLast = nullptr;
    m_nCount = 0;
  }

  // Links the node after the last one. A node held by a list (this one or
  // another) is taken out of it first, so it is never in two lists at once.
  void PushBack(T* node) {
    if (node == nullptr) return;
    if (auto* owner = link(node)->m_pList) owner->Remove(node);
    auto* n = link(node);
    n->m_pPrev = m_pLast;
    n->m_pNext = nullptr;
    n->m_pList = this;
    if (m_pLast)
      link(m_pLast)->m_pNext = node;
    else
      m_pFirst = node;
    m_pLast = node;
    ++m_nCount;
  }

  // Unlinks the node; false (and nothing changes) when this list does not
  // hold it.
  bool Remove(T* node) {
    if (node == nullptr || link(node)->m_pList != this) return false;
    auto* n = link(node);
    if (n->m_pPrev)
      link(n->m_pPrev)->m_pNext = n->m_pNext;
    else
      m_pFirst = n->m_pNext;
    if (n->m_pNext)
      link(n->m_pNext)->m_pPrev = n->m_pPrev;
    else
      m_pLast = n->m_pPrev;
    n->m_pPrev = nullptr;
    n->m_pNext = nullptr;
    n->m_pList = nullptr;
    --m_nCount;
    return true;
  }

  // Moves every node of `other` to the end of this list; `other` ends empty.
  void Append(CZqKernel_List& other) {
    if (&other == this || other.m_pFirst == nullptr) return;
    for (T* p = other.m_pFirst; p; p = link(p)->m_pNext) link(p)->m_pList = this;
    if (m_pLast) {
      link(m_pLast)->m_pNext = other.m_pFirst;
      link(other.m_pFirst)->m_pPrev = m_pLast;
    } else {
      m_pFirst = other.m_pFirst;
    }
    m_pLast = other.m_pLast;
    m_nCount += other.m_nCount;
    other.m_pFirst = nullptr;
    other.m_pLast = nullptr;
    other.m_nCount = 0;
  }

  T* First() const { return m_pFirst; }
  T* Last() const { return m_pLast; }
  uint32_t Count() const { return m_nCount; }

 private:
  static CZqKernel_List_Node<T>* link(T* node) { return static_cast<CZqKernel_List_Node<T>*>(node); }

  T* m_pFirst = nullptr;
  T* m_pLast = nullptr;
  uint32_t m_nCount = 0;
};
