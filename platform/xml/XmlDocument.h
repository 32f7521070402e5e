// An XML document with a current position, as the programs' message
// documents, history files and settings documents use it: find an element at
// the current level, step into it and out of it, read and set attributes and
// data, add and remove elements, and exchange the whole text.
//
// The position is three things: the element whose children form the current
// level (the document at the top), the current element at that level, and the
// current child of the current element. In memory texts are UTF-8; the wire
// and file forms are in code page 936 (GBK) and converted at this boundary.
#pragma once

#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace xml {

class XmlDocument {
 public:
  XmlDocument();
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // Replaces the document by the parsed text; the position goes to the top.
  // A text that is not well-formed leaves the document empty and gives false.
  bool setText(std::string_view utf8);
  // The document as UTF-8 text, without whitespace between elements.
  std::string text() const;
  // The same in code page 936, as it travels in records and lies in files.
  bool setWireText(std::string_view gbk);
  std::string wireText() const;

  // Files hold the code page 936 form. Saving writes a temporary file beside
  // the target and renames it into place.
  bool loadFile(const std::string& path);
  bool saveFile(const std::string& path) const;
  // The bytes saveFile writes (indented, code page 936), for a caller that
  // writes them elsewhere or later.
  std::string fileText() const;

  bool empty() const;
  void clear();

  // Position.
  void resetPos();       // to the top level, no current element
  void resetMainPos();   // no current element at this level
  void resetChildPos();  // no current child
  // The next element at the current level after the current one, with the
  // given name (any name when empty); it becomes current and its child
  // position is reset.
  bool findElem(std::string_view name = {});
  // The next child of the current element after the current child.
  bool findChildElem(std::string_view name = {});
  // The current element's children become the current level; the current
  // child (if any) becomes the current element.
  bool intoElem();
  // Back to the parent level; the element left becomes the current child.
  bool outOfElem();

  // The current element.
  std::string elemName() const;
  bool hasAttrib(std::string_view name) const;
  std::string attrib(std::string_view name) const;  // empty when absent
  bool setAttrib(std::string_view name, std::string_view value);
  std::string data() const;
  bool setData(std::string_view value);
  // The current child.
  std::string childName() const;
  std::string childAttrib(std::string_view name) const;
  bool setChildAttrib(std::string_view name, std::string_view value);
  std::string childData() const;

  // Adds an element after the current element (at the end of the level when
  // there is none) and makes it current. The top level holds one element.
  bool addElem(std::string_view name, std::string_view data = {});
  // Adds a child after the current child (at the end when there is none)
  // and makes it the current child.
  bool addChildElem(std::string_view name, std::string_view data = {});
  // Removes the current element; the element before it becomes current.
  bool removeElem();
  // Removes the current child; the child before it becomes current.
  bool removeChildElem();

 private:
  pugi::xml_document m_doc;
  pugi::xml_node m_parent;
  pugi::xml_node m_main;
  pugi::xml_node m_child;
};

}  // namespace xml
