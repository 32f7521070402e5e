// The personal notes dialog "个人笔记" (template 338): one note per room and
// member, kept on the server only. Every opening asks the server for it;
// the answer (RTF) replaces the content, read as RTF and never as markup.
// "提交" sends the whole note after a question; a note too large for one
// control record is not sent, keeps its text and says why. Kept by the
// main window; closing hides it. The window thread's.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "client/content/ProgramContent.h"
#include "client/core/MeetingDispatcher.h"

class CRichEditCtrlEx;
namespace ui {
class Prompter;
}

class CNoteDlg : public QDialog, public NotePart {
 public:
  static constexpr const char* kStartText = "  请记录下您会议的笔记";
  static constexpr const char* kQuestion = "您是否提交个人笔记";
  static constexpr const char* kTooLarge = "笔记内容太多，无法提交，请删减后再提交";

  using NoteSend = MeetingDispatcher::NoteSend;
  struct Host {
    std::function<NoteSend()> request;
    std::function<NoteSend(const std::string& rtf)> submit;
  };

  CNoteDlg(Host host, ui::Prompter& prompter, QWidget* parent = nullptr);

  void RequestNote();
  void SubmitNote();
  void SetNoteText(const std::string& rtf) override;
  CRichEditCtrlEx* Edit() const { return m_edit; }

 private:
  Host m_host;
  ui::Prompter& m_prompter;
  CRichEditCtrlEx* m_edit;
};
