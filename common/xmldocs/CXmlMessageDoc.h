// The base of every XML message document that travels behind a control
// record: one XML document with its current position, and a mutex that
// serialises the build steps of one document. Texts given to and taken from
// the builders and readers are UTF-8; the document text sent on the wire is
// in code page 936 (wireText()).
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "xml/XmlDocument.h"

class CXmlMessageDoc {
 public:
  CXmlMessageDoc() = default;
  CXmlMessageDoc(const CXmlMessageDoc&) = delete;
  CXmlMessageDoc& operator=(const CXmlMessageDoc&) = delete;

  // Makes the parent of the current element current again; at the root it
  // changes nothing.
  void LeaveElement();

  // The document's text, taken after the last build step (not under the
  // mutex): UTF-8, and the code page 936 form that is copied behind byte 76.
  std::string text() const { return m_doc.text(); }
  std::string wireText() const { return m_doc.wireText(); }

 protected:
  // Adds the root element to the empty document and makes it current.
  void createRoot(std::string_view name);
  // Adds `name` as the last child of the current element with the attributes
  // in the order given, and makes it current. Holds the mutex throughout.
  void addElement(std::string_view name,
                  std::initializer_list<std::pair<const char*, std::string_view>> attributes);
  // The same, then makes the current element's parent current again.
  void addLeaf(std::string_view name,
               std::initializer_list<std::pair<const char*, std::string_view>> attributes);

  xml::XmlDocument m_doc;
  std::mutex m_mutex;

 private:
  void addLocked(std::string_view name,
                 std::initializer_list<std::pair<const char*, std::string_view>> attributes);
};

// The integer value of a text as the department filters compare it: the
// decimal number at its start after leading blanks, with an optional sign; a
// text without one counts as 0. Values beyond the 32-bit range saturate.
int32_t LeadingInteger(std::string_view text);
