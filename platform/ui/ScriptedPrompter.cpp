#include "ui/ScriptedPrompter.h"

#include <cstdio>

#include <utility>

namespace ui {

void ScriptedPrompter::Inform(const std::string& caption, const std::string& text,
                              std::function<void()> closed) {
  open({Shown::Info, caption, text}, [closed = std::move(closed)] {
    if (closed) closed();
  });
}

void ScriptedPrompter::Ask(const std::string& caption, const std::string& question,
                           std::function<void(bool)> answer) {
  bool yes;
  {
    std::lock_guard guard(m_lock);
    yes = m_defaultAnswer;
    if (!m_answers.empty()) {
      yes = m_answers.front();
      m_answers.pop_front();
    }
  }
  open({Shown::Question, caption, question}, [answer = std::move(answer), yes] {
    if (answer) answer(yes);
  });
}

void ScriptedPrompter::ChooseFolder(const std::string& caption, std::function<void(std::string)> answer) {
  std::string folder;
  {
    std::lock_guard guard(m_lock);
    if (!m_folders.empty()) {
      folder = std::move(m_folders.front());
      m_folders.pop_front();
    }
  }
  open({Shown::Folder, caption, {}}, [answer = std::move(answer), folder = std::move(folder)] {
    if (answer) answer(folder);
  });
}

void ScriptedPrompter::Warn(const std::string& caption, const std::string& text,
                            std::function<void()> closed) {
  open({Shown::Warning, caption, text}, [closed = std::move(closed)] {
    if (closed) closed();
  });
}

void ScriptedPrompter::ChooseFile(const FileChoice& choice, std::function<void(std::string)> answer) {
  std::string path;
  {
    std::lock_guard guard(m_lock);
    if (!m_files.empty()) {
      path = std::move(m_files.front());
      m_files.pop_front();
    }
  }
  open({Shown::File, choice.caption, choice.filter}, [answer = std::move(answer), path = std::move(path)] {
    if (answer) answer(path);
  });
}

void ScriptedPrompter::open(Shown shown, std::function<void()> answer) {
  {
    std::lock_guard guard(m_lock);
    m_shown.push_back(std::move(shown));
    if (m_hold) {
      m_open.push_back(std::move(answer));
      return;
    }
  }
  answer();
}

void ScriptedPrompter::QueueAnswer(bool yes) {
  std::lock_guard guard(m_lock);
  m_answers.push_back(yes);
}

void ScriptedPrompter::SetDefaultAnswer(bool yes) {
  std::lock_guard guard(m_lock);
  m_defaultAnswer = yes;
}

void ScriptedPrompter::ChooseColour(const std::string& caption, uint32_t initial,
                                    std::function<void(std::optional<uint32_t>)> answer) {
  std::optional<uint32_t> colour;
  {
    std::lock_guard guard(m_lock);
    if (!m_colours.empty()) {
      colour = m_colours.front();
      m_colours.pop_front();
    }
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "%06X", unsigned(initial));
  open({Shown::Colour, caption, hex}, [answer = std::move(answer), colour] {
    if (answer) answer(colour);
  });
}

void ScriptedPrompter::QueueColour(std::optional<uint32_t> colour) {
  std::lock_guard guard(m_lock);
  m_colours.push_back(colour);
}

void ScriptedPrompter::QueueFolder(std::string folder) {
  std::lock_guard guard(m_lock);
  m_folders.push_back(std::move(folder));
}

void ScriptedPrompter::QueueFile(std::string path) {
  std::lock_guard guard(m_lock);
  m_files.push_back(std::move(path));
}

void ScriptedPrompter::Hold(bool hold) {
  std::lock_guard guard(m_lock);
  m_hold = hold;
}

size_t ScriptedPrompter::Release() {
  std::vector<std::function<void()>> open;
  {
    std::lock_guard guard(m_lock);
    open.swap(m_open);
  }
  for (auto& answer : open) answer();
  return open.size();
}

std::vector<ScriptedPrompter::Shown> ScriptedPrompter::ShownBoxes() const {
  std::lock_guard guard(m_lock);
  return m_shown;
}

size_t ScriptedPrompter::Count(Shown::Kind kind) const {
  std::lock_guard guard(m_lock);
  size_t n = 0;
  for (const Shown& s : m_shown) n += s.kind == kind;
  return n;
}

std::string ScriptedPrompter::LastText() const {
  std::lock_guard guard(m_lock);
  return m_shown.empty() ? std::string() : m_shown.back().text;
}

}  // namespace ui
