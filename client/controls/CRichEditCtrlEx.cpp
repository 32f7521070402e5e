#include "client/controls/CRichEditCtrlEx.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cmath>

#include "client/controls/rtf/RtfCodec.h"

namespace {

rtf::Format ToRtf(const QTextCharFormat& q) {
  rtf::Format f;
  const QStringList families = q.fontFamilies().toStringList();
  if (!families.isEmpty()) f.face = families.front().toStdString();
  if (q.fontPointSize() > 0) f.halfPoints = static_cast<int>(std::lround(q.fontPointSize() * 2));
  if (q.hasProperty(QTextFormat::ForegroundBrush)) {
    const QColor c = q.foreground().color();
    f.hasColour = true;
    f.colour = static_cast<uint32_t>(c.red() | c.green() << 8 | c.blue() << 16);
  }
  f.bold = q.fontWeight() >= QFont::Bold;
  f.italic = q.fontItalic();
  f.underline = q.fontUnderline();
  f.strikeOut = q.fontStrikeOut();
  return f;
}

QTextCharFormat ToQt(const rtf::Format& f) {
  QTextCharFormat q;
  if (!f.face.empty()) q.setFontFamilies(QStringList{QString::fromStdString(f.face)});
  q.setFontPointSize(f.halfPoints / 2.0);
  if (f.hasColour) q.setForeground(QColor(f.colour & 0xFF, (f.colour >> 8) & 0xFF, (f.colour >> 16) & 0xFF));
  q.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
  q.setFontItalic(f.italic);
  q.setFontUnderline(f.underline);
  q.setFontStrikeOut(f.strikeOut);
  return q;
}

// The font command's dialog: the font box and a colour button.
bool ChooseFontAndColour(QWidget* parent, QFont& font, QColor& colour) {
  QDialog dialog(parent);
  dialog.setWindowTitle("字体");
  auto* layout = new QVBoxLayout(&dialog);
  auto* fonts = new QFontDialog(font, &dialog);
  fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
  fonts->setWindowFlags(Qt::Widget);
  layout->addWidget(fonts);
  auto* colourButton = new QPushButton("颜色...", &dialog);
  QColor chosen = colour;
  auto paint = [&] { colourButton->setStyleSheet(QString("color: %1").arg(chosen.name())); };
  paint();
  QObject::connect(colourButton, &QPushButton::clicked, &dialog, [&] {
    const QColor c = QColorDialog::getColor(chosen, &dialog, "颜色");
    if (c.isValid()) chosen = c;
    paint();
  });
  layout->addWidget(colourButton);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return false;
  font = fonts->currentFont();
  colour = chosen;
  return true;
}

}  // namespace

CRichEditCtrlEx::CRichEditCtrlEx(QWidget* parent) : QTextEdit(parent) {
  if (parent) setFont(parent->font());
  setAcceptRichText(false);
}

std::string CRichEditCtrlEx::GetRtf() const {
  rtf::Document doc;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    rtf::Paragraph paragraph;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.isValid())
        paragraph.push_back({fragment.text().toStdString(), ToRtf(filled(fragment.charFormat()))});
    }
    doc.paragraphs.push_back(std::move(paragraph));
  }
  return rtf::Write(doc);
}

void CRichEditCtrlEx::SetRtf(const std::string& text) {
  rtf::Document doc;
  if (!rtf::Read(text, doc)) {
    Clear();
    insertPlainText(QString::fromStdString(text));
    return;
  }
  Clear();
  QTextCursor cursor(document());
  for (size_t p = 0; p < doc.paragraphs.size(); ++p) {
    if (p > 0) cursor.insertBlock();
    for (const rtf::Run& run : doc.paragraphs[p])
      cursor.insertText(QString::fromStdString(run.text), filled(ToQt(run.format)));
  }
}

void CRichEditCtrlEx::SetSingleLine(bool on) {
  m_singleLine = on;
  setLineWrapMode(on ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
  setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  setTabChangesFocus(on);
}

void CRichEditCtrlEx::SetDefaultCharFormat(const QTextCharFormat& format) {
  m_defaultFormat = format;
  setCurrentCharFormat(filled(QTextCharFormat()));
}

QTextCharFormat CRichEditCtrlEx::filled(QTextCharFormat format) const {
  QTextCharFormat base;
  QFont f = font();
  if (f.pointSizeF() <= 0) f.setPointSizeF(QFontInfo(f).pointSizeF());
  base.setFontFamilies(QStringList{f.family()});
  base.setFontPointSize(f.pointSizeF());
  base.setFontWeight(f.weight());
  base.setFontItalic(f.italic());
  base.setFontUnderline(f.underline());
  base.setFontStrikeOut(f.strikeOut());
  base.merge(m_defaultFormat);
  base.merge(format);
  return base;
}

QTextCharFormat CRichEditCtrlEx::SelectionCharFormat() const {
  const QTextCursor cursor = textCursor();
  return filled(cursor.hasSelection() ? cursor.charFormat() : currentCharFormat());
}

void CRichEditCtrlEx::Clear() {
  clear();
  setCurrentCharFormat(filled(QTextCharFormat()));
}

QMenu* CRichEditCtrlEx::CreateContextMenu() {
  auto* menu = new QMenu(this);
  const bool selection = textCursor().hasSelection();
  const bool writable = !isReadOnly();
  struct Item {
    int id;
    const char* text;
    bool enabled;
    bool separatorBefore;
  };
  const Item items[] = {
      {kUndo, "撤销", writable && document()->isUndoAvailable(), false},
      {kCut, "&T剪切", writable && selection, true},
      {kCopy, "&C复制", selection, false},
      {kPaste, "&P粘贴", writable && canPaste(), false},
      {kClear, "&C清除", writable && selection, false},
      {kSelectAll, "&A全选", true, true},
      {kFont, "&F字体", true, true},
  };
  for (const Item& item : items) {
    if (item.separatorBefore) menu->addSeparator();
    QAction* action = menu->addAction(QString::fromUtf8(item.text));
    action->setObjectName(QString::number(item.id));
    action->setEnabled(item.enabled);
    connect(action, &QAction::triggered, this, [this, id = item.id] { runCommand(id); });
  }
  return menu;
}

void CRichEditCtrlEx::runCommand(int id) {
  switch (id) {
    case kUndo:
      undo();
      break;
    case kCut:
      cut();
      break;
    case kCopy:
      copy();
      break;
    case kPaste:
      paste();
      break;
    case kClear:
      textCursor().removeSelectedText();
      break;
    case kSelectAll:
      selectAll();
      break;
    case kFont:
      OnFont();
      break;
    default:
      break;
  }
}

void CRichEditCtrlEx::OnFont() {
  const bool selection = textCursor().hasSelection();
  const QTextCharFormat start = SelectionCharFormat();
  QFont font = start.font();
  font.setPointSizeF(start.fontPointSize());
  QColor colour =
      start.hasProperty(QTextFormat::ForegroundBrush) ? start.foreground().color() : QColor(Qt::black);
  const bool chosen = m_fontChooser ? m_fontChooser(font, colour) : ChooseFontAndColour(this, font, colour);
  if (!chosen) return;
  QTextCharFormat change;
  change.setFontFamilies(QStringList{font.family()});
  change.setFontPointSize(font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF());
  change.setFontWeight(font.bold() ? QFont::Bold : QFont::Normal);
  change.setFontItalic(font.italic());
  change.setFontUnderline(font.underline());
  change.setFontStrikeOut(font.strikeOut());
  change.setForeground(colour);
  if (selection) {
    QTextCursor cursor = textCursor();
    cursor.mergeCharFormat(change);
    return;
  }
  QTextCharFormat next = m_defaultFormat;
  next.merge(change);
  SetDefaultCharFormat(next);
}

void CRichEditCtrlEx::contextMenuEvent(QContextMenuEvent* event) {
  setFocus(Qt::MouseFocusReason);
  QMenu* menu = CreateContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Centred on the cursor horizontally.
  menu->popup(event->globalPos() - QPoint(menu->sizeHint().width() / 2, 0));
  event->accept();
}

void CRichEditCtrlEx::keyPressEvent(QKeyEvent* event) {
  if (m_singleLine && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    event->accept();
    emit returnPressed();
    return;
  }
  QTextEdit::keyPressEvent(event);
}

void CRichEditCtrlEx::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const QString href = anchorAt(event->position().toPoint());
    if (!href.isEmpty()) {
      m_pressOnLink = true;
      event->accept();
      emit linkPressed(href, cursorForPosition(event->position().toPoint()).position());
      return;
    }
  }
  QTextEdit::mousePressEvent(event);
}

void CRichEditCtrlEx::mouseReleaseEvent(QMouseEvent* event) {
  if (m_pressOnLink && event->button() == Qt::LeftButton) {
    m_pressOnLink = false;
    event->accept();
    return;
  }
  QTextEdit::mouseReleaseEvent(event);
}

void CRichEditCtrlEx::mouseMoveEvent(QMouseEvent* event) {
  viewport()->setCursor(anchorAt(event->position().toPoint()).isEmpty() ? Qt::IBeamCursor
                                                                        : Qt::PointingHandCursor);
  QTextEdit::mouseMoveEvent(event);
}

void CRichEditCtrlEx::insertFromMimeData(const QMimeData* source) {
  if (!source || !source->hasText()) return;
  QString text = source->text();
  if (m_singleLine) {
    text.replace("\r\n", " ");
    text.replace('\n', ' ');
    text.replace('\r', ' ');
  }
  textCursor().insertText(text);
}
