// The boxes a program puts to its user: information and warnings, yes/no
// questions, folder and file choices. None of them blocks the caller: the answer comes later
// through the callback, on the window thread, or never (when the window
// that asked goes first). Texts are UTF-8. The Qt programs show real boxes
// (QtPrompter); tests and headless runs answer from a script
// (ScriptedPrompter).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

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

  // A warning box with an OK button; by default an information box.
  virtual void Warn(const std::string& caption, const std::string& text, std::function<void()> closed = {}) {
    Inform(caption, text, std::move(closed));
  }

  // A file to open (it must exist) or to save to (its folder must exist; a
  // file of that name is replaced only after a question). `filter` lists
  // the kinds shown, "db (*.db)", several separated by ";;"; `suffix` is
  // added to a typed name without one. The path is absolute; empty when
  // the user cancelled.
  struct FileChoice {
    enum Mode { Open, Save } mode = Open;
    std::string caption;
    std::string filter;
    std::string suffix;
    std::string name;  // the file name offered first (a save)
  };
  virtual void ChooseFile(const FileChoice& choice, std::function<void(std::string path)> answer) = 0;

  // A colour in a full-size colour dialog that starts at `initial`; both as
  // a COLORREF (0x00BBGGRR). Nothing when the user cancelled, as here by
  // default.
  virtual void ChooseColour(const std::string& /*caption*/, uint32_t /*initial*/,
                            std::function<void(std::optional<uint32_t> colour)> answer) {
    if (answer) answer(std::nullopt);
  }
};

}  // namespace ui
