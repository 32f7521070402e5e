#include "client/controls/CMultiColorStatic.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace {

QColor FromColourRef(uint32_t c) { return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)); }

}  // namespace

CMultiColorStatic::CMultiColorStatic(QWidget* parent)
    : QWidget(parent), m_background(CTextPiece::ButtonFace()) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CMultiColorStatic::SetPiece(int index, const CTextPiece& piece) {
  if (index < 0 || index > GetPieceCount() || piece.Text().isEmpty()) return false;
  if (index < GetPieceCount())
    m_pieces[size_t(index)] = piece;
  else
    m_pieces.push_back(piece);
  update();
  return true;
}

CTextPiece CMultiColorStatic::GetPiece(int index) const {
  if (index < 0 || index >= GetPieceCount()) return CTextPiece();
  return m_pieces[size_t(index)];
}

bool CMultiColorStatic::AddText(const QString& text, uint32_t style, uint32_t background) {
  return AddPiece(CTextPiece(text, style, background));
}

bool CMultiColorStatic::AddPiece(const CTextPiece& piece) { return SetPiece(GetPieceCount(), piece); }

bool CMultiColorStatic::RemovePiece(int index) {
  if (index < 0 || index >= GetPieceCount()) return false;
  m_pieces.erase(m_pieces.begin() + index);
  update();
  return true;
}

void CMultiColorStatic::RemoveAll() {
  m_pieces.clear();
  update();
}

void CMultiColorStatic::SetBkColor(uint32_t colourRef) {
  m_background = colourRef == CTextPiece::kDefaultBackground ? CTextPiece::ButtonFace() : colourRef;
  update();
}

void CMultiColorStatic::SetFitHeight(bool on) {
  m_fitHeight = on;
  update();
}

void CMultiColorStatic::SetText(const QString& text) {
  RemoveAll();
  AddText(text, 0);
}

int CMultiColorStatic::GetText(char16_t* buffer, int size) const {
  const QString joined = GetText();
  if (buffer && size >= 0) {
    const int n = std::min<int>(size, int(joined.size()));
    std::copy_n(reinterpret_cast<const char16_t*>(joined.utf16()), n, buffer);
    buffer[n] = 0;
  }
  return int(joined.size());
}

QString CMultiColorStatic::GetText() const {
  QString joined;
  for (const CTextPiece& p : m_pieces) joined += p.Text();
  return joined;
}

QFont CMultiColorStatic::pieceFont(const CTextPiece& piece) const {
  QFont f = font();
  if (m_fitHeight) f.setPixelSize(std::max(1, height()));
  f.setWeight(piece.Bold() ? QFont::Black : QFont::Normal);
  f.setItalic(piece.Italic());
  f.setUnderline(piece.Underline());
  f.setStyleStrategy(QFont::PreferQuality);
  return f;
}

int CMultiColorStatic::drawPieces(QPainter* painter, int start, const QRect& exposed,
                                  std::vector<int>* starts) const {
  const uint32_t buttonFace = CTextPiece::ButtonFace();
  int x = start;
  for (const CTextPiece& piece : m_pieces) {
    const QFont f = pieceFont(piece);
    const QFontMetrics metrics(f);
    const int w = metrics.horizontalAdvance(piece.Text());
    if (starts) starts->push_back(x);
    const QRect box(x, 0, w, height());
    // Pieces outside the exposed strip cost only their measurement.
    if (painter && box.intersects(exposed)) {
      const uint32_t back = piece.BkColor() == buttonFace ? m_background : piece.BkColor();
      painter->fillRect(box, FromColourRef(back));
      painter->setFont(f);
      painter->setPen(FromColourRef(piece.TextColor()));
      painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, piece.Text());
    }
    x += w;
  }
  return x - start;
}

void CMultiColorStatic::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), FromColourRef(m_background));
  drawPieces(&painter, 0, event->rect(), nullptr);
}
