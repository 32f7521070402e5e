// A text placed at its top-left corner; line breaks start new lines. Its
// bounds are measured once and kept until the text changes.
#pragma once

#include <QFont>
#include <string>

#include "client/screen/annotation/CDrawItem.h"

class CTextItem final : public CDrawItem {
 public:
  using CDrawItem::CDrawItem;
  // Text in UTF-8.
  void SetText(std::string text, int x, int y, int size);
  void Draw(QPainter& painter) const override;
  DrawRect GetBounds() const override;
  const std::string& Text() const { return m_text; }

  // The face the tool writes in, at `pixelSize`: the system's own choice,
  // with the installed Chinese face where it is missing.
  static QFont Font(int pixelSize);

 private:
  std::string m_text;
  int m_x = 0, m_y = 0;
  int m_size = 30;
  mutable DrawRect m_bounds;
};
