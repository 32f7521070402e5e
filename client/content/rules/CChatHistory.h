// The chat history kept on this PC: chatMessage.xml in the program folder
// (root "chatMessage", one "ITEM", under it a "USER" per user name that
// logged in here, each with its "MESSAGE" elements, oldest first, whose
// "TXT" is the local date and the line as shown). The file is in code page
// 936 and replaced through a temporary file at every change. A file that
// cannot be read is left as it is: nothing is found in it and nothing is
// saved over it. Every operation holds the store's mutex. Texts are UTF-8.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "sys/Mutex.h"
#include "xml/XmlDocument.h"

class CChatHistory {
 public:
  using Clock = std::function<std::time_t()>;
  // `path`: the file; `now`: the clock of the dates (the system's by default).
  explicit CChatHistory(std::string path, Clock now = {});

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

  const std::string& Path() const { return m_path; }
  std::string CurrentUser();

 private:
  // Loads the file and steps into the current user's USER, so that its
  // MESSAGE elements are the children the document walks; false when the
  // file cannot be read or has no such user.
  bool enterUser() REQUIRES(m_lock);

  std::string m_path;
  Clock m_now;
  sys::Mutex m_lock;
  xml::XmlDocument m_doc GUARDED_BY(m_lock);
  std::string m_userName GUARDED_BY(m_lock);
};
