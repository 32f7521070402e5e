// The Prompter of the Qt programs: QMessageBox, QFileDialog and QColorDialog
// boxes, each
// opened without a nested event loop (modal to the parent window, or to
// the application while there is none), topmost, deleted when closed. A
// box whose parent window goes first is closed with it and its callback
// never runs.
#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/Prompter.h"

namespace ui {

class QtPrompter : public Prompter {
 public:
  explicit QtPrompter(QWidget* parent = nullptr) : m_parent(parent) {}
  // The window the boxes belong to from now on (the main window once it exists).
  void SetParent(QWidget* parent) { m_parent = parent; }

  void Inform(const std::string& caption, const std::string& text,
              std::function<void()> closed = {}) override;
  void Ask(const std::string& caption, const std::string& question,
           std::function<void(bool yes)> answer) override;
  void ChooseFolder(const std::string& caption, std::function<void(std::string folder)> answer) override;
  void Warn(const std::string& caption, const std::string& text, std::function<void()> closed = {}) override;
  void ChooseFile(const FileChoice& choice, std::function<void(std::string path)> answer) override;
  void ChooseColour(const std::string& caption, uint32_t initial,
                    std::function<void(std::optional<uint32_t> colour)> answer) override;

 private:
  QPointer<QWidget> m_parent;
};

}  // namespace ui
