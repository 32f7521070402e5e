#include "client/content/CTextDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include "client/content/CharFormatCodec.h"
#include "client/content/rules/ChatFormat.h"
#include "client/content/rules/ChatHost.h"
#include "client/controls/CRichEditCtrlEx.h"

namespace {

// Addresses in a line as the display shows them: http, https and "www."
// up to a blank, markup or CJK punctuation, without trailing punctuation.
const QRegularExpression& UrlPattern() {
  static const QRegularExpression pattern(
      R"((?:[Hh][Tt][Tt][Pp][Ss]?://|[Ww][Ww][Ww]\.)[^\s<>"\x{3000}-\x{303F}\x{FF00}-\x{FFEF}]+)");
  return pattern;
}

QString DisplayText(const std::string& text) {
  QString t = QString::fromStdString(text);
  t.replace("\r\n", "\n");
  t.replace('\r', '\n');
  return t;
}

QWidget* Named(QWidget* w, int id) {
  w->setObjectName(QString::number(id));
  return w;
}

}  // namespace

CTextDlg::CTextDlg(ChatHost& host, QWidget* parent, Clock now)
    : QWidget(parent), m_host(host), m_now(std::move(now)) {
  if (!m_now) m_now = [] { return std::time(nullptr); };
  setObjectName("151");
  m_display = new CRichEditCtrlEx(this);
  Named(m_display, 1016);
  m_display->setReadOnly(true);
  m_display->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                                     Qt::LinksAccessibleByMouse);
  m_label = new QLabel("发送给", this);
  m_target = new QComboBox(this);
  Named(m_target, 1013);
  m_target->setEditable(true);
  m_target->setInsertPolicy(QComboBox::NoInsert);
  m_target->addItem(chat::kEveryone);
  m_input = new CRichEditCtrlEx(this);
  Named(m_input, 1014);
  m_input->SetSingleLine(true);
  m_input->SetDefaultCharFormat(charformat::ToQt(chatformat::NormalFormat()));
  m_fileButton = new QToolButton(this);
  Named(m_fileButton, 1271);
  m_fileButton->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
  m_fileButton->setIconSize(QSize(16, 16));
  m_fileButton->setToolTip("发送文件");
  m_systemMessages = new QCheckBox("系统消息", this);
  Named(m_systemMessages, 1098);
  m_systemMessages->setChecked(true);
  m_font = new QPushButton("字体", this);
  Named(m_font, 1069);
  m_clear = new QPushButton("清空", this);
  Named(m_clear, 1080);
  m_send = new QPushButton("发送", this);
  Named(m_send, 1015);
  for (QPushButton* b : {m_font, m_clear, m_send}) b->setAutoDefault(false);

  connect(m_send, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_input, &CRichEditCtrlEx::returnPressed, this, [this] { OnOK(); });
  connect(m_font, &QPushButton::clicked, this, [this] { m_input->OnFont(); });
  connect(m_clear, &QPushButton::clicked, this, [this] { OnClearDisplay(); });
  connect(m_fileButton, &QToolButton::clicked, this, [this] { OnSendFile(); });
  connect(m_systemMessages, &QCheckBox::toggled, this, [this] { OnSystemMessagesCheck(); });
  connect(m_display, &CRichEditCtrlEx::linkPressed, this,
          [this](const QString& href, int position) { OnLinkClicked(href, position); });
  m_display->installEventFilter(this);
  place();
}

void CTextDlg::AddTarget(const std::string& name) {
  const QString n = QString::fromStdString(name);
  if (m_target->findText(n, Qt::MatchExactly) < 0) m_target->addItem(n);
}

void CTextDlg::RemoveTarget(const std::string& name) {
  const int i = m_target->findText(QString::fromStdString(name), Qt::MatchExactly);
  if (i < 0) return;
  // Another member's leaving keeps the user's choice: a line meant for
  // everybody must not go to one member alone. Only when the chosen member
  // left does the choice move, to the last entry.
  const bool chosen = m_target->currentIndex() == i;
  m_target->removeItem(i);
  if (chosen) m_target->setCurrentIndex(m_target->count() - 1);
}

QStringList CTextDlg::Targets() const {
  QStringList out;
  for (int i = 0; i < m_target->count(); ++i) out << m_target->itemText(i);
  return out;
}

void CTextDlg::place() {
  const chat::ChatLayout l = chat::ComputeChatLayout(width(), height(), 1);
  auto at = [](QWidget* w, const chat::Rect& r) { w->setGeometry(r.x, r.y, r.width, r.height); };
  at(m_display, l.display);
  at(m_label, l.label);
  // The chooser's height includes its list; the box itself is one line.
  at(m_target, {l.target.x, l.target.y, l.target.width, l.input.height + 2});
  at(m_input, l.input);
  at(m_fileButton, l.fileButton);
  at(m_systemMessages, l.systemMessages);
  at(m_font, l.font);
  at(m_clear, l.clear);
  at(m_send, l.send);
}

void CTextDlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void CTextDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();  // Escape does not close the pane's dialog
    return;
  }
  QWidget::keyPressEvent(event);
}

bool CTextDlg::eventFilter(QObject* watched, QEvent* event) {
  // Typing into the display types into the input box.
  if (watched == m_display && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) return false;
    if (key->key() == Qt::Key_Escape) return true;
    m_input->setFocus(Qt::OtherFocusReason);
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
    QApplication::sendEvent(m_input, &copy);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void CTextDlg::OnOK() {
  const std::string text = m_input->toPlainText().toStdString();
  const std::string target = m_target->currentText().toStdString();
  const chat::SendCheck check = chat::CheckSend(text, target);
  if (check == chat::SendCheck::Empty || check == chat::SendCheck::NoTarget) return;
  if (check != chat::SendCheck::Ok) {
    m_host.ShowSystemText(chat::RefusalText(check));
    return;
  }
  const CharFormat format = charformat::FromQt(m_input->SelectionCharFormat());
  const std::string own = m_host.OwnUserName();
  m_host.SendChat(target, text, format);
  place();
  const std::string line = chat::ChatLine(own, m_now(), text + "\r\n");
  if (target == chat::kEveryone) m_host.AddToHistory(line);
  AppendToDisplay(line, format);
  m_input->Clear();
}

void CTextDlg::OnClearDisplay() {
  m_display->clear();
  m_pending.reset();
  m_pendingStart = m_pendingEnd = QTextCursor();
}

void CTextDlg::OnSystemMessagesCheck() { m_host.SetSystemMessagesOn(m_systemMessages->isChecked()); }

void CTextDlg::OnSendFile() { m_host.SendFileCommand(); }

void CTextDlg::scrollToBottom() {
  QScrollBar* bar = m_display->verticalScrollBar();
  bar->setValue(bar->maximum());
  // Once the new lines are laid out.
  QTimer::singleShot(0, m_display, [bar] { bar->setValue(bar->maximum()); });
}

void CTextDlg::AppendToDisplay(const std::string& text, const CharFormat& format) {
  QTextCursor cursor(m_display->document());
  cursor.movePosition(QTextCursor::End);
  const int start = cursor.position();
  const QString shown = DisplayText(text);
  cursor.insertText(shown, charformat::ToQt(format));
  // Addresses become links to themselves.
  auto matches = UrlPattern().globalMatch(shown);
  while (matches.hasNext()) {
    const QRegularExpressionMatch m = matches.next();
    QString url = m.captured();
    while (!url.isEmpty() && QString(".,;:!?)]'").contains(url.back())) url.chop(1);
    if (url.isEmpty()) continue;
    QTextCursor link(m_display->document());
    link.setPosition(start + static_cast<int>(m.capturedStart()));
    link.setPosition(start + static_cast<int>(m.capturedStart() + url.size()), QTextCursor::KeepAnchor);
    QTextCharFormat anchor;
    anchor.setAnchor(true);
    anchor.setAnchorHref(url);
    anchor.setFontUnderline(true);
    anchor.setForeground(m_display->palette().color(QPalette::Link));
    link.mergeCharFormat(anchor);
  }
  scrollToBottom();
}

void CTextDlg::appendLink(QTextCursor& cursor, const chat::Prompt& prompt, chat::Answer answer) {
  QTextCharFormat link = charformat::ToQt(chatformat::LinkFormat());
  link.setAnchor(true);
  link.setAnchorHref(QString::fromStdString(chat::PromptHref(prompt.id, answer)));
  cursor.insertText(QString::fromUtf8(chat::AnswerWord(answer)), link);
}

void CTextDlg::AppendQuestion(const chat::Prompt& prompt) {
  const bool download = prompt.kind == chat::PromptKind::Download;
  QTextDocument* doc = m_display->document();
  QTextCursor cursor(doc);
  cursor.movePosition(QTextCursor::End);
  if (!download) {
    m_pending = prompt;
    m_pendingStart = cursor;
    m_pendingStart.setKeepPositionOnInsert(true);
  }
  const QTextCharFormat normal = charformat::ToQt(chatformat::NormalFormat());
  cursor.insertText(DisplayText("(" + chat::TimeText(m_now()) + ")系统消息\r\n" + prompt.text), normal);
  cursor.insertText("    ", normal);
  appendLink(cursor, prompt, download ? chat::Answer::Receive : chat::Answer::Agree);
  if (!download) {
    cursor.insertText("        ", normal);
    appendLink(cursor, prompt, chat::Answer::Disagree);
  }
  cursor.insertText("\n", normal);
  scrollToBottom();
  if (!download) {
    m_pendingEnd = cursor;
    m_pendingEnd.setKeepPositionOnInsert(true);
  }
}

std::optional<chat::Prompt> CTextDlg::TakePendingQuestion() {
  if (!m_promptShown || !m_pending || m_pendingStart.isNull() || m_pendingEnd.isNull()) return std::nullopt;
  std::optional<chat::Prompt> out = std::move(m_pending);
  m_pending.reset();
  QTextCursor range(m_display->document());
  range.setPosition(m_pendingStart.position());
  range.setPosition(std::max(m_pendingEnd.position(), m_pendingStart.position()), QTextCursor::KeepAnchor);
  range.removeSelectedText();
  m_pendingStart = m_pendingEnd = QTextCursor();
  return out;
}

bool CTextDlg::UpdateSpeakingLine(const std::string& utf8) {
  if (Busy()) return false;
  QTextDocument* doc = m_display->document();
  const QString text = QString::fromStdString(utf8).trimmed();
  m_lastSpeaking = m_lastSpeaking.trimmed();
  bool lastShows = false;
  if (!text.isEmpty()) {
    QTextBlock last = doc->lastBlock();
    if (last.text().trimmed().isEmpty() && last.previous().isValid()) last = last.previous();
    lastShows = last.text().trimmed() == text;
  }
  if (text == m_lastSpeaking && lastShows) return true;
  if (!m_lastSpeaking.isEmpty()) {
    const QTextCursor found =
        doc->find("当前正在说话", doc->characterCount() - 1, QTextDocument::FindBackward);
    if (!found.isNull()) {
      const QTextBlock block = found.block();
      QTextCursor line(doc);
      if (block.next().isValid()) {
        line.setPosition(block.position());
        line.setPosition(block.next().position(), QTextCursor::KeepAnchor);
      } else {
        // The last line: from the line break before it.
        line.setPosition(block.position() > 0 ? block.position() - 1 : 0);
        line.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
      }
      line.removeSelectedText();
    }
  }
  m_lastSpeaking = text;
  if (!text.isEmpty()) AppendToDisplay(text.toStdString() + "\r\n", chatformat::SystemFormat());
  return true;
}

void CTextDlg::removeLinkAt(int position) {
  QTextDocument* doc = m_display->document();
  const QTextBlock block = doc->findBlock(position);
  QString href;
  int start = -1, end = -1;
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment f = it.fragment();
    const bool inside = position >= f.position() && position <= f.position() + f.length();
    if (start < 0 && inside && f.charFormat().isAnchor()) {
      href = f.charFormat().anchorHref();
      start = f.position();
      end = f.position() + f.length();
    } else if (start >= 0 && f.charFormat().anchorHref() == href && f.position() == end) {
      end = f.position() + f.length();
    }
  }
  if (start < 0) return;
  QTextCursor link(doc);
  link.setPosition(start);
  link.setPosition(end, QTextCursor::KeepAnchor);
  QTextCharFormat plain;
  plain.setAnchor(false);
  plain.setAnchorHref(QString());
  plain.setFontUnderline(false);
  link.mergeCharFormat(plain);
}

void CTextDlg::OnLinkClicked(const QString& href, int position) {
  const std::string target = href.toStdString();
  const std::optional<chat::PromptLink> link = chat::ParsePromptHref(target);
  if (!link) {
    // An address in a line: opened only when it is http or https.
    if (const std::optional<std::string> url = chat::OpenableUrl(target)) m_host.OpenUrl(*url);
    return;
  }
  const std::optional<chat::Prompt> prompt = m_host.TakePrompt(link->id);
  removeLinkAt(position);
  if (!prompt) return;
  AppendToDisplay(chat::SystemLine(m_now(), chat::VerdictText(*prompt, link->answer)),
                  chatformat::SystemFormat());
  if (prompt->kind == chat::PromptKind::Download) {
    m_fileOfferPending = false;
  } else if (m_queue.empty()) {
    m_promptShown = false;
    if (m_pending && m_pending->id == prompt->id) {
      m_pending.reset();
      m_pendingStart = m_pendingEnd = QTextCursor();
    }
  } else {
    const chat::Prompt next = m_queue.front();
    m_queue.pop_front();
    m_host.ShowQueuedPrompt(next);
  }
  if (link->answer != chat::Answer::Disagree)
    m_host.PromptAgreed(*prompt);
  else
    m_host.PromptRefused(*prompt);
}
