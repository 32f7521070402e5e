// A static line made of text pieces, each with its own text colour,
// background and bold, italic and underline flags, drawn left to right in
// the control's font. With fit height on (the default) each piece's font is
// as tall as the control. Pieces are held by value; the texts are Qt's.
#pragma once

#include <QWidget>
#include <vector>

#include "client/controls/CTextPiece.h"

class CMultiColorStatic : public QWidget {
 public:
  explicit CMultiColorStatic(QWidget* parent = nullptr);

  // False when index < 0, index > count or the text is empty; index ==
  // count appends, a smaller one replaces that piece.
  virtual bool SetPiece(int index, const CTextPiece& piece);
  // A copy; an empty piece when index is out of range.
  virtual CTextPiece GetPiece(int index) const;
  virtual bool AddText(const QString& text, uint32_t style,
                       uint32_t background = CTextPiece::kDefaultBackground);
  virtual bool AddPiece(const CTextPiece& piece);
  virtual bool RemovePiece(int index);
  virtual void RemoveAll();

  // -1 is the button colour.
  void SetBkColor(uint32_t colourRef);
  uint32_t GetBkColor() const { return m_background; }
  int GetPieceCount() const { return int(m_pieces.size()); }
  void SetFitHeight(bool on);
  bool GetFitHeight() const { return m_fitHeight; }

  // One black piece on the default background.
  void SetText(const QString& text);
  // The joined text: at most `size` units and a terminating zero into
  // `buffer` (size + 1 units); returns the joined length.
  int GetText(char16_t* buffer, int size) const;
  QString GetText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

  // The font of one piece, from the control's font.
  QFont pieceFont(const CTextPiece& piece) const;
  // Draws the pieces that meet `exposed` from x = `start` (null painter:
  // measures only), appending each piece's start to `starts`; returns the
  // total width.
  int drawPieces(QPainter* painter, int start, const QRect& exposed, std::vector<int>* starts) const;

  std::vector<CTextPiece> m_pieces;
  uint32_t m_background;
  bool m_fitHeight = true;
};
