#include "common/xmldocs/CXmlMessageDoc.h"

#include <cstdint>
#include <limits>

void CXmlMessageDoc::LeaveElement() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_doc.outOfElem();
  // The element left is the current child now; the next element goes at the
  // end of this level again.
  m_doc.resetChildPos();
}

void CXmlMessageDoc::createRoot(std::string_view name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_doc.resetPos();
  m_doc.addElem(name);
}

void CXmlMessageDoc::addLocked(std::string_view name,
                               std::initializer_list<std::pair<const char*, std::string_view>> attributes) {
  // The current element is the parent of the new one: without a current
  // child the new one goes last; then step into it.
  m_doc.resetChildPos();
  if (!m_doc.addChildElem(name)) return;
  for (const auto& [key, value] : attributes) m_doc.setChildAttrib(key, value);
  m_doc.intoElem();
}

void CXmlMessageDoc::addElement(std::string_view name,
                                std::initializer_list<std::pair<const char*, std::string_view>> attributes) {
  std::lock_guard<std::mutex> lock(m_mutex);
  addLocked(name, attributes);
}

void CXmlMessageDoc::addLeaf(std::string_view name,
                             std::initializer_list<std::pair<const char*, std::string_view>> attributes) {
  std::lock_guard<std::mutex> lock(m_mutex);
  addLocked(name, attributes);
  m_doc.outOfElem();
  m_doc.resetChildPos();
}

int32_t LeadingInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                             text[i] == '\v' || text[i] == '\f'))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) break;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}
