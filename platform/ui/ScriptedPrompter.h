// A Prompter that answers from a script: each question takes the next
// queued answer (or the default when none is queued), each folder choice
// the next queued folder (a file choice the next queued file), and every box is recorded, so tests see what
// the user would have been shown. Answers are given at once, on the caller's thread, unless the prompter
// holds them (then Release answers them in order), which lets a test act while a box is open.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ui/Prompter.h"

namespace ui {

class ScriptedPrompter : public Prompter {
 public:
  struct Shown {
    enum Kind { Info, Question, Folder, Warning, File, Colour } kind;
    std::string caption;
    std::string text;
  };

  void Inform(const std::string& caption, const std::string& text,
              std::function<void()> closed = {}) override;
  void Ask(const std::string& caption, const std::string& question,
           std::function<void(bool yes)> answer) override;
  void ChooseFolder(const std::string& caption, std::function<void(std::string folder)> answer) override;
  void Warn(const std::string& caption, const std::string& text, std::function<void()> closed = {}) override;
  // Records the caption and, as the text, the filter.
  void ChooseFile(const FileChoice& choice, std::function<void(std::string path)> answer) override;
  // Records the caption and, as the text, the initial colour in hexadecimal.
  void ChooseColour(const std::string& caption, uint32_t initial,
                    std::function<void(std::optional<uint32_t> colour)> answer) override;

  void QueueAnswer(bool yes);
  void SetDefaultAnswer(bool yes);
  void QueueFolder(std::string folder);
  // The answer of the next file choice; "" cancels it.
  void QueueFile(std::string path);
  // The answer of the next colour choice; nothing cancels it (as does an
  // empty queue).
  void QueueColour(std::optional<uint32_t> colour);
  // While held, boxes stay open until Release.
  void Hold(bool hold);
  // Answers every open box in order; how many were answered.
  size_t Release();

  std::vector<Shown> ShownBoxes() const;
  size_t Count(Shown::Kind kind) const;
  // The text of the last box, "" when none was shown.
  std::string LastText() const;

 private:
  void open(Shown shown, std::function<void()> answer);

  mutable std::mutex m_lock;
  std::deque<bool> m_answers;
  bool m_defaultAnswer = false;
  std::deque<std::string> m_folders;
  std::deque<std::string> m_files;
  std::deque<std::optional<uint32_t>> m_colours;
  bool m_hold = false;
  std::vector<std::function<void()>> m_open;
  std::vector<Shown> m_shown;
};

}  // namespace ui
