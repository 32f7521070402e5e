// Walks the record elements directly under the root of a received message
// document (whatever the root's name) and reads their attributes into texts;
// an absent attribute reads as the empty text.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "xml/XmlDocument.h"

class XmlRecordReader {
 public:
  // `text` is the document in code page 936, as it travels.
  explicit XmlRecordReader(std::string_view text) {
    m_ok = m_doc.setWireText(text) && m_doc.findElem() && m_doc.intoElem();
  }
  // The next element of that name under the root becomes current.
  bool next(std::string_view name) { return m_ok && m_doc.findElem(name); }
  void read(std::initializer_list<std::pair<const char*, std::string*>> fields) {
    for (const auto& [key, field] : fields) *field = m_doc.attrib(key);
  }
  xml::XmlDocument& doc() { return m_doc; }

 private:
  xml::XmlDocument m_doc;
  bool m_ok = false;
};
