#include "client/content/rules/CChatHistory.h"

#include <filesystem>
#include <fstream>

#include "client/content/rules/ChatRules.h"
#include "common/util/AtomicFile.h"

namespace {

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace

CChatHistory::CChatHistory(std::string path, Clock now) : m_path(std::move(path)), m_now(std::move(now)) {
  if (!m_now) m_now = [] { return std::time(nullptr); };
}

CChatHistory::~CChatHistory() {
  m_writer.RequestStop();
  m_wake.Set();
  m_writer.Join();
  Flush();
}

bool CChatHistory::loaded() {
  if (m_state == FileState::NotRead) {
    if (!std::ifstream(m_path, std::ios::binary)) {
      m_state = FileState::Missing;
    } else {
      const bool usable =
          m_doc.loadFile(m_path) && m_doc.findElem("chatMessage") && m_doc.findChildElem("ITEM");
      m_state = usable ? FileState::Loaded : FileState::Unreadable;
      if (!usable) m_doc.clear();
    }
  }
  return m_state == FileState::Loaded;
}

void CChatHistory::CreateFile() {
  {
    sys::MutexLock guard(m_lock);
    if (std::ifstream(m_path, std::ios::binary)) {
      loaded();
      return;
    }
    m_doc.clear();
    m_doc.addElem("chatMessage");
    m_doc.addChildElem("ITEM");
    m_state = FileState::Loaded;
    m_mayCreate = true;
    ++m_version;
  }
  // Written at once: the file stands from here on.
  Flush();
}

bool CChatHistory::enterUser() {
  if (!loaded()) return false;
  m_doc.resetPos();
  if (!m_doc.findElem("chatMessage") || !m_doc.findChildElem("ITEM") || !m_doc.intoElem()) return false;
  // The ITEM is now the current element; its USER children the children.
  while (m_doc.findChildElem("USER"))
    if (m_doc.childAttrib("NAME") == m_userName) return m_doc.intoElem();
  return false;
}

void CChatHistory::changed() {
  ++m_version;
  if (!m_writer.Running()) m_writer.Start([this](sys::WorkerThread& self) { writeLoop(self); });
  m_wake.Set();
}

void CChatHistory::SetUser(const std::string& name) {
  sys::MutexLock guard(m_lock);
  m_userName = name;
  if (!loaded()) return;
  m_doc.resetPos();
  if (!m_doc.findElem("chatMessage") || !m_doc.findChildElem("ITEM") || !m_doc.intoElem()) return;
  while (m_doc.findChildElem("USER"))
    if (m_doc.childAttrib("NAME") == name) return;
  // After the last USER: the child position stands at the end.
  if (m_doc.addChildElem("USER") && m_doc.setChildAttrib("NAME", name)) changed();
}

void CChatHistory::AddMessage(const std::string& text) {
  sys::MutexLock guard(m_lock);
  if (!enterUser()) return;
  if (m_doc.addChildElem("MESSAGE") && m_doc.setChildAttrib("TXT", chat::DateText(m_now()) + text)) changed();
}

void CChatHistory::DeleteMessage(const std::string& text) {
  sys::MutexLock guard(m_lock);
  if (!enterUser()) return;
  while (m_doc.findChildElem("MESSAGE"))
    if (m_doc.childAttrib("TXT") == text) {
      if (m_doc.removeChildElem()) changed();
      return;
    }
}

void CChatHistory::DeleteAllMessages() {
  sys::MutexLock guard(m_lock);
  if (!enterUser()) return;
  bool removed = false;
  while (m_doc.findChildElem("MESSAGE")) {
    if (!m_doc.removeChildElem()) break;
    removed = true;
    m_doc.resetChildPos();
  }
  if (removed) changed();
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

bool CChatHistory::Flush() { return writePending(); }

void CChatHistory::writeLoop(sys::WorkerThread& self) {
  while (!self.StopRequested()) {
    // Woken by a change, or once a second to retry a write that failed.
    m_wake.WaitFor(std::chrono::seconds(1));
    if (self.StopRequested()) return;
    // Lines that come together go out in one write.
    if (self.WaitStop(kWriteDelay)) return;
    writePending();
  }
}

bool CChatHistory::writePending() {
  sys::MutexLock writing(m_writeLock);
  std::string bytes;
  uint64_t version = 0;
  {
    sys::MutexLock guard(m_lock);
    if (m_version == m_written) return true;
    if (m_state != FileState::Loaded) {
      m_written = m_version;
      return true;
    }
    if (!m_mayCreate && !FileExists(m_path)) {
      // Removed while the program ran: it stays removed.
      m_state = FileState::Missing;
      m_doc.clear();
      m_written = m_version;
      return true;
    }
    bytes = m_doc.fileText();
    version = m_version;
  }
  const int error = atomicfile::Replace(m_path, bytes);
  sys::MutexLock guard(m_lock);
  if (error != 0) return false;  // the old file stands; the writer tries again
  m_written = version;
  m_mayCreate = false;
  return m_written == m_version;
}
