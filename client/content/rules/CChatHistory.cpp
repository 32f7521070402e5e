#include "client/content/rules/CChatHistory.h"

#include <fstream>

#include "client/content/rules/ChatRules.h"

CChatHistory::CChatHistory(std::string path, Clock now) : m_path(std::move(path)), m_now(std::move(now)) {
  if (!m_now) m_now = [] { return std::time(nullptr); };
}

void CChatHistory::CreateFile() {
  sys::MutexLock guard(m_lock);
  if (std::ifstream(m_path, std::ios::binary)) return;
  m_doc.clear();
  m_doc.addElem("chatMessage");
  m_doc.addChildElem("ITEM");
  m_doc.saveFile(m_path);
}

bool CChatHistory::enterUser() {
  if (!m_doc.loadFile(m_path)) return false;
  if (!m_doc.findElem("chatMessage") || !m_doc.findChildElem("ITEM") || !m_doc.intoElem()) return false;
  // The ITEM is now the current element; its USER children the children.
  while (m_doc.findChildElem("USER"))
    if (m_doc.childAttrib("NAME") == m_userName) return m_doc.intoElem();
  return false;
}

void CChatHistory::SetUser(const std::string& name) {
  sys::MutexLock guard(m_lock);
  m_userName = name;
  if (!m_doc.loadFile(m_path)) return;
  if (!m_doc.findElem("chatMessage") || !m_doc.findChildElem("ITEM") || !m_doc.intoElem()) return;
  while (m_doc.findChildElem("USER"))
    if (m_doc.childAttrib("NAME") == name) return;
  // After the last USER: the child position stands at the end.
  if (m_doc.addChildElem("USER") && m_doc.setChildAttrib("NAME", name)) m_doc.saveFile(m_path);
}

void CChatHistory::AddMessage(const std::string& text) {
  sys::MutexLock guard(m_lock);
  if (!enterUser()) return;
  if (m_doc.addChildElem("MESSAGE") && m_doc.setChildAttrib("TXT", chat::DateText(m_now()) + text))
    m_doc.saveFile(m_path);
}

void CChatHistory::DeleteMessage(const std::string& text) {
  sys::MutexLock guard(m_lock);
  if (!enterUser()) return;
  while (m_doc.findChildElem("MESSAGE"))
    if (m_doc.childAttrib("TXT") == text) {
      if (m_doc.removeChildElem()) m_doc.saveFile(m_path);
      return;
    }
}

void CChatHistory::DeleteAllMessages() {
  sys::MutexLock guard(m_lock);
  if (!enterUser()) return;
  // Each removal is saved, so a failure part way keeps what was removed.
  while (m_doc.findChildElem("MESSAGE")) {
    if (!m_doc.removeChildElem()) return;
    m_doc.saveFile(m_path);
    m_doc.resetChildPos();
  }
}

std::vector<std::string> CChatHistory::Messages() {
  sys::MutexLock guard(m_lock);
  std::vector<std::string> out;
  if (!enterUser()) return out;
  while (m_doc.findChildElem("MESSAGE")) out.push_back(m_doc.childAttrib("TXT"));
  return out;
}

std::string CChatHistory::CurrentUser() {
  sys::MutexLock guard(m_lock);
  return m_userName;
}
