// A list box whose items wrap their text over as many lines as they need,
// each on a background colour of its own; a selected item shows the
// highlight colours whatever its own colour. The chat history dialog lists
// its entries with it.
#pragma once

#include <QColor>
#include <QListWidget>

class CMultiLineListBox : public QListWidget {
 public:
  explicit CMultiLineListBox(QWidget* parent = nullptr);

  // Inserts `text` at `index` (at the end when out of range) on `colour`.
  void InsertItem(const QString& text, const QColor& colour, int index);
  QColor ItemColour(int index) const;
  // The height an item's text needs at the list's current width.
  int MeasureItem(int index) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};
