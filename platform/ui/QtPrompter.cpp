#include "ui/QtPrompter.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace ui {
namespace {

QMessageBox* MakeBox(QWidget* parent, QMessageBox::Icon icon, const std::string& caption,
                     const std::string& text, QMessageBox::StandardButtons buttons) {
  auto* box =
      new QMessageBox(icon, QString::fromStdString(caption), QString::fromStdString(text), buttons, parent);
  box->setObjectName("prompt");
  box->setTextFormat(Qt::PlainText);  // a text from the network stays text
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowFlag(Qt::WindowStaysOnTopHint);
  return box;
}

}  // namespace

void QtPrompter::Inform(const std::string& caption, const std::string& text, std::function<void()> closed) {
  QMessageBox* box = MakeBox(m_parent, QMessageBox::Information, caption, text, QMessageBox::Ok);
  QObject::connect(box, &QMessageBox::finished, box, [closed = std::move(closed)](int) {
    if (closed) closed();
  });
  box->open();
}

void QtPrompter::Warn(const std::string& caption, const std::string& text, std::function<void()> closed) {
  QMessageBox* box = MakeBox(m_parent, QMessageBox::Warning, caption, text, QMessageBox::Ok);
  QObject::connect(box, &QMessageBox::finished, box, [closed = std::move(closed)](int) {
    if (closed) closed();
  });
  box->open();
}

void QtPrompter::Ask(const std::string& caption, const std::string& question,
                     std::function<void(bool)> answer) {
  QMessageBox* box =
      MakeBox(m_parent, QMessageBox::Question, caption, question, QMessageBox::Yes | QMessageBox::No);
  box->setDefaultButton(QMessageBox::Yes);
  QObject::connect(box, &QMessageBox::finished, box, [box, answer = std::move(answer)](int) {
    const bool yes = box->clickedButton() == box->button(QMessageBox::Yes);
    if (answer) answer(yes);
  });
  box->open();
}

void QtPrompter::ChooseFolder(const std::string& caption, std::function<void(std::string)> answer) {
  auto* dialog = new QFileDialog(m_parent, QString::fromStdString(caption));
  dialog->setObjectName("prompt");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answer = std::move(answer)](int result) {
    std::string folder;
    if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
      folder = dialog->selectedFiles().front().toStdString();
    if (answer) answer(folder);
  });
  dialog->open();
}

void QtPrompter::ChooseColour(const std::string& caption, uint32_t initial,
                              std::function<void(std::optional<uint32_t>)> answer) {
  const QColor start(int(initial & 0xFF), int(initial >> 8 & 0xFF), int(initial >> 16 & 0xFF));
  auto* dialog = new QColorDialog(start, m_parent);
  dialog->setObjectName("prompt");
  dialog->setWindowTitle(QString::fromStdString(caption));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QColorDialog::finished, dialog, [dialog, answer = std::move(answer)](int result) {
    if (!answer) return;
    if (result != QDialog::Accepted) return answer(std::nullopt);
    const QColor c = dialog->selectedColor();
    answer(uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16);
  });
  dialog->open();
}

void QtPrompter::ChooseFile(const FileChoice& choice, std::function<void(std::string)> answer) {
  auto* dialog = new QFileDialog(m_parent, QString::fromStdString(choice.caption));
  dialog->setObjectName("prompt");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  const bool save = choice.mode == FileChoice::Save;
  dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!choice.filter.empty()) dialog->setNameFilters(QString::fromStdString(choice.filter).split(";;"));
  if (!choice.suffix.empty()) dialog->setDefaultSuffix(QString::fromStdString(choice.suffix));
  if (!choice.name.empty()) dialog->selectFile(QString::fromStdString(choice.name));
  QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answer = std::move(answer)](int result) {
    std::string path;
    if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
      path = dialog->selectedFiles().front().toStdString();
    if (answer) answer(path);
  });
  dialog->open();
}

}  // namespace ui
