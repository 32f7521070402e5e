// The chat history kept on this PC: chatMessage.xml in the program folder
// (root "chatMessage", one "ITEM", under it a "USER" per user name that
// logged in here, each with its "MESSAGE" elements, oldest first, whose
// "TXT" is the local date and the line as shown), in code page 936.
//
// The file is read once, at the first call, and kept in memory: a line is
// added to the document there, and a writer thread of the store's own
// replaces the file through a temporary file at most kWriteDelay after the
// change, so that a chat line costs its caller no parse or save of the whole
// history. Flush() and the destructor write what is pending at once. A file
// that cannot be read is left as it is: nothing is found in it and nothing
// is saved over it. A file removed while the program runs stays removed:
// what changed since is dropped, as CreateFile() has not made a new one.
// Every operation holds the store's mutex; the file is written outside it.
// Texts are UTF-8.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "sys/Event.h"
#include "sys/Mutex.h"
#include "sys/WorkerThread.h"
#include "xml/XmlDocument.h"

class CChatHistory {
 public:
  using Clock = std::function<std::time_t()>;
  static constexpr std::chrono::milliseconds kWriteDelay{200};

  // `path`: the file; `now`: the clock of the dates (the system's by default).
  explicit CChatHistory(std::string path, Clock now = {});
  ~CChatHistory();
  CChatHistory(const CChatHistory&) = delete;
  CChatHistory& operator=(const CChatHistory&) = delete;

  // Creates the file with its root and ITEM when it cannot be opened.
  void CreateFile();
  // Makes `name` the current user, adding its USER when the file lacks it.
  void SetUser(const std::string& name);
  // A MESSAGE for the current user: the date, then `text`.
  void AddMessage(const std::string& text);
  // Removes the current user's first MESSAGE whose TXT is `text`.
  void DeleteMessage(const std::string& text);
  void DeleteAllMessages();
  // The current user's TXT values, oldest first.
  std::vector<std::string> Messages();
  // Writes a pending change now; true when nothing is left unwritten.
  bool Flush();

  const std::string& Path() const { return m_path; }
  std::string CurrentUser();

 private:
  enum class FileState { NotRead, Missing, Loaded, Unreadable };

  // Reads the file at the first call; true when the document is usable.
  bool loaded() REQUIRES(m_lock);
  // Steps into the current user's USER, so that its MESSAGE elements are
  // the children the document walks; false without a usable document or
  // without that user.
  bool enterUser() REQUIRES(m_lock);
  // Counts a change of the document and wakes the writer.
  void changed() REQUIRES(m_lock);
  void writeLoop(sys::WorkerThread& self);
  // Serialises the document under the lock and writes it outside it.
  bool writePending() EXCLUDES(m_lock);

  std::string m_path;
  Clock m_now;
  sys::Mutex m_lock;
  xml::XmlDocument m_doc GUARDED_BY(m_lock);
  std::string m_userName GUARDED_BY(m_lock);
  FileState m_state GUARDED_BY(m_lock) = FileState::NotRead;
  uint64_t m_version GUARDED_BY(m_lock) = 0;    // changes made to the document
  uint64_t m_written GUARDED_BY(m_lock) = 0;    // the version the file holds
  bool m_mayCreate GUARDED_BY(m_lock) = false;  // CreateFile made the document
  // One write at a time, the writer's or Flush()'s, taken before m_lock.
  sys::Mutex m_writeLock ACQUIRED_BEFORE(m_lock);
  sys::Event m_wake{sys::Event::Reset::Auto};
  sys::WorkerThread m_writer;  // started by the first change
};
