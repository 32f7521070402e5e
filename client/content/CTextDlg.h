// The chat dialog of the text pane: a read-only display of the
// conversation, the system lines and the questions with answer links; the
// target chooser "发送给" ("全部" or a member, any name may be typed); the
// one-line input; the file, "系统消息", "字体", "清空" and "发送" controls.
// Sending builds the chat record from the input's format. The dialog keeps
// the question currently waiting at the end of the display (its range, to
// move it below later system lines), the queue of questions behind it and
// the open file offer; a pressed answer link is judged by the question its
// id names, never by the display's text. Texts reach the display as plain
// text in a format, never as markup.
#pragma once

#include <QPointer>
#include <QTextCursor>
#include <QWidget>
#include <ctime>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "client/content/rules/ChatRules.h"
#include "common/records/ProtocolRecords.h"

class CRichEditCtrlEx;
class ChatHost;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

class CTextDlg : public QWidget {
 public:
  using Clock = std::function<std::time_t()>;
  CTextDlg(ChatHost& host, QWidget* parent = nullptr, Clock now = {});

  // --- Controls.
  CRichEditCtrlEx* Display() const { return m_display; }
  CRichEditCtrlEx* Input() const { return m_input; }
  QComboBox* Target() const { return m_target; }
  void AddTarget(const std::string& name);
  // Removes the name and selects the last target.
  void RemoveTarget(const std::string& name);
  QStringList Targets() const;

  // --- Handlers.
  void OnOK();  // "发送" and Enter
  void OnClearDisplay();
  void OnSystemMessagesCheck();
  void OnSendFile();
  // A left press on a link of the display at a character position.
  void OnLinkClicked(const QString& href, int position);

  // --- What the window writes into the display.
  // `text` at the end of the display in `format` (addresses in it become
  // links), scrolled to the bottom.
  void AppendToDisplay(const std::string& text, const CharFormat& format);
  // A question with its answer links: "同意接收" for a file offer, else
  // "同意" and "不同意", which also make it the waiting question.
  void AppendQuestion(const chat::Prompt& prompt);
  // Takes the waiting question out of the display (to show it again at the
  // end); nullopt when none waits.
  std::optional<chat::Prompt> TakePendingQuestion();
  // The one currently-speaking line at the bottom: replaced, kept or removed
  // ("" removes it). False while the dialog is busy with a question.
  bool UpdateSpeakingLine(const std::string& text);

  // --- The request marks.
  bool PromptShown() const { return m_promptShown; }
  void SetPromptShown(bool on) { m_promptShown = on; }
  bool FileOfferPending() const { return m_fileOfferPending; }
  void SetFileOfferPending(bool on) { m_fileOfferPending = on; }
  void QueuePrompt(const chat::Prompt& prompt) { m_queue.push_back(prompt); }
  size_t QueuedPrompts() const { return m_queue.size(); }
  // A question waits for its link, others wait behind it, or a file offer is open.
  bool Busy() const { return m_promptShown || !m_queue.empty() || m_fileOfferPending; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  void appendLink(QTextCursor& cursor, const chat::Prompt& prompt, chat::Answer answer);
  void removeLinkAt(int position);
  void scrollToBottom();

  ChatHost& m_host;
  Clock m_now;
  QLabel* m_label;
  QComboBox* m_target;
  CRichEditCtrlEx* m_display;
  CRichEditCtrlEx* m_input;
  QToolButton* m_fileButton;
  QCheckBox* m_systemMessages;
  QPushButton* m_font;
  QPushButton* m_clear;
  QPushButton* m_send;

  std::deque<chat::Prompt> m_queue;
  bool m_promptShown = false;
  bool m_fileOfferPending = false;
  std::optional<chat::Prompt> m_pending;  // the question with two links at the end
  QTextCursor m_pendingStart, m_pendingEnd;
  QString m_lastSpeaking;
};
