#include "xml/XmlDocument.h"

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "kernel/CZqKernel_String.h"

namespace xml {
namespace {

// No whitespace folding and no end-of-line conversion: attribute values with
// line breaks come back exactly as they were written.
constexpr unsigned kParseFlags = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_declaration;

pugi::xml_node nextElement(pugi::xml_node from, std::string_view name) {
  for (pugi::xml_node n = from; n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element && (name.empty() || name == n.name())) return n;
  }
  return {};
}

pugi::xml_node previousElement(pugi::xml_node n) {
  for (n = n.previous_sibling(); n; n = n.previous_sibling())
    if (n.type() == pugi::node_element) return n;
  return {};
}

std::string toString(const pugi::xml_document& doc, const char* indent, unsigned flags) {
  std::ostringstream out;
  doc.save(out, indent, flags | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

const std::string kEmpty;

// Sets an attribute of an element, adding it after the others when absent.
bool setAttribute(pugi::xml_node e, std::string_view name, std::string_view value) {
  if (!e || name.empty()) return false;
  std::string n(name);
  pugi::xml_attribute a = e.attribute(n.c_str());
  if (!a) a = e.append_attribute(n.c_str());
  return a.set_value(std::string(value).c_str());
}

// Decodes one UTF-8 sequence at `s`; returns its length, or 0 when invalid.
size_t decodeUtf8(std::string_view s, uint32_t& cp) {
  unsigned char c = static_cast<unsigned char>(s[0]);
  size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || len > s.size()) return 0;
  cp = len == 1 ? c : c & (0x7F >> len);
  for (size_t i = 1; i < len; ++i) {
    unsigned char t = static_cast<unsigned char>(s[i]);
    if ((t >> 6) != 2) return 0;
    cp = cp << 6 | (t & 0x3F);
  }
  return len;
}

// The code page 936 form of a UTF-8 document text. A character that has no
// GBK form is written as a character reference, which every reader turns
// back into the character, instead of losing the whole document.
std::string toWire(const std::string& utf8) {
  std::string gbk = CZqKernel_String::UTF82Ansi(utf8);
  if (!gbk.empty() || utf8.empty()) return gbk;
  std::string out;
  out.reserve(utf8.size());
  std::string_view rest(utf8);
  while (!rest.empty()) {
    uint32_t cp = 0;
    size_t len = decodeUtf8(rest, cp);
    if (len == 1) {
      out += rest[0];
    } else if (len == 0) {
      out += '?';
      len = 1;
    } else {
      std::string one = CZqKernel_String::UTF82Ansi(rest.substr(0, len));
      if (one.empty()) {
        out += "&#";
        out += std::to_string(cp);
        out += ';';
      } else {
        out += one;
      }
    }
    rest.remove_prefix(len);
  }
  return out;
}

}  // namespace

XmlDocument::XmlDocument() { resetPos(); }

bool XmlDocument::setText(std::string_view utf8) {
  m_doc.reset();
  resetPos();
  if (utf8.empty()) return false;
  pugi::xml_parse_result r = m_doc.load_buffer(utf8.data(), utf8.size(), kParseFlags, pugi::encoding_utf8);
  if (!r) {
    m_doc.reset();
    return false;
  }
  return true;
}

std::string XmlDocument::text() const { return toString(m_doc, "", pugi::format_raw); }

bool XmlDocument::setWireText(std::string_view gbk) {
  std::string utf8 = CZqKernel_String::Ansi2UTF8(gbk);
  if (utf8.empty()) {
    clear();
    return false;
  }
  return setText(utf8);
}

std::string XmlDocument::wireText() const { return toWire(text()); }

bool XmlDocument::loadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    clear();
    return false;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return setWireText(bytes);
}

std::string XmlDocument::fileText() const { return toWire(toString(m_doc, "\t", pugi::format_indent)); }

bool XmlDocument::saveFile(const std::string& path) const {
  std::string gbk = fileText();
  std::string tmp = path + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(gbk.data(), static_cast<std::streamsize>(gbk.size()));
    out.flush();
    if (!out) {
      out.close();
      std::remove(tmp.c_str());
      return false;
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

bool XmlDocument::empty() const { return !m_doc.document_element(); }

void XmlDocument::clear() {
  m_doc.reset();
  resetPos();
}

void XmlDocument::resetPos() {
  m_parent = m_doc;
  m_main = pugi::xml_node();
  m_child = pugi::xml_node();
}

void XmlDocument::resetMainPos() {
  m_main = pugi::xml_node();
  m_child = pugi::xml_node();
}

void XmlDocument::resetChildPos() { m_child = pugi::xml_node(); }

bool XmlDocument::findElem(std::string_view name) {
  pugi::xml_node n = nextElement(m_main ? m_main.next_sibling() : m_parent.first_child(), name);
  if (!n) return false;
  m_main = n;
  m_child = pugi::xml_node();
  return true;
}

bool XmlDocument::findChildElem(std::string_view name) {
  if (!m_main) return false;
  pugi::xml_node n = nextElement(m_child ? m_child.next_sibling() : m_main.first_child(), name);
  if (!n) return false;
  m_child = n;
  return true;
}

bool XmlDocument::intoElem() {
  if (!m_main) return false;
  m_parent = m_main;
  m_main = m_child;
  m_child = pugi::xml_node();
  return true;
}

bool XmlDocument::outOfElem() {
  if (m_parent == m_doc) return false;
  m_child = m_main;
  m_main = m_parent;
  m_parent = m_parent.parent();
  return true;
}

std::string XmlDocument::elemName() const { return m_main ? m_main.name() : kEmpty; }

bool XmlDocument::hasAttrib(std::string_view name) const {
  return m_main && m_main.attribute(std::string(name).c_str());
}

std::string XmlDocument::attrib(std::string_view name) const {
  if (!m_main) return {};
  return m_main.attribute(std::string(name).c_str()).value();
}

bool XmlDocument::setAttrib(std::string_view name, std::string_view value) {
  return setAttribute(m_main, name, value);
}

std::string XmlDocument::data() const { return m_main ? m_main.text().get() : kEmpty; }

bool XmlDocument::setData(std::string_view value) {
  return m_main && m_main.text().set(std::string(value).c_str());
}

std::string XmlDocument::childName() const { return m_child ? m_child.name() : kEmpty; }

std::string XmlDocument::childAttrib(std::string_view name) const {
  if (!m_child) return {};
  return m_child.attribute(std::string(name).c_str()).value();
}

bool XmlDocument::setChildAttrib(std::string_view name, std::string_view value) {
  return setAttribute(m_child, name, value);
}

std::string XmlDocument::childData() const { return m_child ? m_child.text().get() : kEmpty; }

bool XmlDocument::addElem(std::string_view name, std::string_view data) {
  if (name.empty()) return false;
  if (m_parent == m_doc && m_doc.document_element()) return false;
  std::string n(name);
  pugi::xml_node e =
      m_main ? m_parent.insert_child_after(n.c_str(), m_main) : m_parent.append_child(n.c_str());
  if (!e) return false;
  if (!data.empty()) e.text().set(std::string(data).c_str());
  m_main = e;
  m_child = pugi::xml_node();
  return true;
}

bool XmlDocument::addChildElem(std::string_view name, std::string_view data) {
  if (!m_main || name.empty()) return false;
  std::string n(name);
  pugi::xml_node e = m_child ? m_main.insert_child_after(n.c_str(), m_child) : m_main.append_child(n.c_str());
  if (!e) return false;
  if (!data.empty()) e.text().set(std::string(data).c_str());
  m_child = e;
  return true;
}

bool XmlDocument::removeElem() {
  if (!m_main) return false;
  pugi::xml_node prev = previousElement(m_main);
  m_parent.remove_child(m_main);
  m_main = prev;
  m_child = pugi::xml_node();
  return true;
}

bool XmlDocument::removeChildElem() {
  if (!m_child) return false;
  pugi::xml_node prev = previousElement(m_child);
  m_main.remove_child(m_child);
  m_child = prev;
  return true;
}

}  // namespace xml
