#include "client/controls/CTextPiece.h"

#include <QApplication>
#include <QPalette>

CTextPiece::CTextPiece() : m_background(ButtonFace()) {}

CTextPiece::CTextPiece(const QString& text, uint32_t style, uint32_t background)
    : m_text(text), m_style(style) {
  SetBkColor(background);
}

uint32_t CTextPiece::ButtonFace() {
  const QColor c = QApplication::palette().color(QPalette::Button);
  return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

void CTextPiece::SetBkColor(uint32_t colourRef) {
  m_background = colourRef == kDefaultBackground ? ButtonFace() : colourRef;
}
