// The boxes a program puts to its user: information, yes/no questions and
// folder choices. None of them blocks the caller: the answer comes later
// through the callback, on the window thread, or never (when the window
// that asked goes first). Texts are UTF-8. The Qt programs show real boxes
// (QtPrompter); tests and headless runs answer from a script
// (ScriptedPrompter).
#pragma once

#include <functional>
#include <string>

namespace ui {

class Prompter {
 public:
  virtual ~Prompter() = default;
  // An information box with an OK button; `closed` runs once it is closed.
  virtual void Inform(const std::string& caption, const std::string& text,
                      std::function<void()> closed = {}) = 0;
  // A topmost yes/no question.
  virtual void Ask(const std::string& caption, const std::string& question,
                   std::function<void(bool yes)> answer) = 0;
  // A folder; empty when the user cancelled.
  virtual void ChooseFolder(const std::string& caption, std::function<void(std::string folder)> answer) = 0;
};

}  // namespace ui
