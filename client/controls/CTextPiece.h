// One piece of a multi-colour line: a text, a style word (the text colour
// as a COLORREF in bits 0-23, bold 24, italic 25, underline 26) and a
// background COLORREF. A background of kDefaultBackground (-1) is stored as
// the palette's button colour, which the controls draw as their own
// background.
#pragma once

#include <QString>
#include <cstdint>

class CTextPiece {
 public:
  static constexpr uint32_t kDefaultBackground = 0xFFFFFFFFu;  // -1
  static constexpr uint32_t kColourMask = 0x00FFFFFFu;
  static constexpr uint32_t kBold = 1u << 24, kItalic = 1u << 25, kUnderline = 1u << 26;

  CTextPiece();
  CTextPiece(const QString& text, uint32_t style, uint32_t background = kDefaultBackground);

  // The palette's button colour as a COLORREF.
  static uint32_t ButtonFace();

  const QString& Text() const { return m_text; }
  void SetText(const QString& text) { m_text = text; }
  uint32_t TextColor() const { return m_style & kColourMask; }
  uint32_t BkColor() const { return m_background; }
  bool Bold() const { return (m_style & kBold) != 0; }
  bool Italic() const { return (m_style & kItalic) != 0; }
  bool Underline() const { return (m_style & kUnderline) != 0; }
  uint32_t Style() const { return m_style; }

  void SetStyle(uint32_t style) { m_style = style; }
  // Keeps the top byte of the word and ORs the colour in.
  void SetTextColor(uint32_t colourRef) { m_style = (m_style & ~kColourMask) | (colourRef & kColourMask); }
  void SetBold(bool on) { setBit(kBold, on); }
  void SetItalic(bool on) { setBit(kItalic, on); }
  void SetUnderline(bool on) { setBit(kUnderline, on); }
  void SetBkColor(uint32_t colourRef);

  bool operator==(const CTextPiece&) const = default;

 private:
  void setBit(uint32_t bit, bool on) {
    if (on)
      m_style |= bit;
    else if (m_style & bit)
      m_style &= ~bit;
  }

  QString m_text;
  uint32_t m_style = 0;
  uint32_t m_background = 0;
};
