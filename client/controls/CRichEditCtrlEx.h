// The program's rich edit control: a QTextEdit that takes its parent's
// font, has a Chinese edit context menu with a font command (face, size,
// style, underline, strike-out and colour, for the selection or, with
// nothing selected, for what is typed next), and reads and writes its
// content as RTF (RtfCodec.h). Pasted text comes in as plain text. As a
// one-line input it does not wrap, turns pasted line breaks into blanks
// and reports Enter; as a display it reports presses on its links.
#pragma once

#include <QTextCharFormat>
#include <QTextEdit>
#include <functional>
#include <string>

class QMenu;

class CRichEditCtrlEx : public QTextEdit {
  Q_OBJECT

 public:
  // The context menu's command ids (also the actions' object names).
  enum Command {
    kUndo = 101,
    kCut = 102,
    kCopy = 103,
    kPaste = 104,
    kClear = 105,
    kSelectAll = 106,
    kFont = 107
  };
  // Chooses a font and a colour starting from the given ones; false when
  // cancelled.
  using FontChooser = std::function<bool(QFont& font, QColor& colour)>;

  explicit CRichEditCtrlEx(QWidget* parent = nullptr);

  // The whole content as RTF, and replaced by RTF (a text that is not RTF
  // comes in as plain text).
  std::string GetRtf() const;
  void SetRtf(const std::string& rtf);

  // One line: no wrapping, Enter reported, no line breaks.
  void SetSingleLine(bool on);
  bool SingleLine() const { return m_singleLine; }

  // The format of text typed where nothing else applies; kept when the
  // content is emptied.
  void SetDefaultCharFormat(const QTextCharFormat& format);
  QTextCharFormat DefaultCharFormat() const { return m_defaultFormat; }
  // The format of the selection, or with none the format typing takes,
  // every attribute filled (from the default format and the font).
  QTextCharFormat SelectionCharFormat() const;
  // Empties the content; typing then takes the default format.
  void Clear();

  // The context menu as it would open now (the caller owns it).
  QMenu* CreateContextMenu();
  // The font command (107).
  void OnFont();
  void SetFontChooser(FontChooser chooser) { m_fontChooser = std::move(chooser); }

 signals:
  void returnPressed();
  // A left press on a link: its target and the character position pressed.
  void linkPressed(const QString& href, int position);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  QTextCharFormat filled(QTextCharFormat format) const;
  void runCommand(int id);

  QTextCharFormat m_defaultFormat;
  FontChooser m_fontChooser;
  bool m_singleLine = false;
  bool m_pressOnLink = false;
};
