// CQuickList: a report list that draws every cell from what its owner
// supplies on demand, with column navigation, type-ahead search and
// in-place editing of single cells (CQuickEdit).
//
// How an owner uses it:
//   1. InsertColumn for each column, SetItemCount for the rows (the list
//      keeps no cell data of its own), SetImageList for the images cells
//      may name.
//   2. SetCellProvider: the provider fills a CQuickListItemInfo for the
//      item and sub-item it names, before the cell is drawn and whenever the
//      list needs the cell (tooltip, search, edit start, hit tests). The
//      record comes preset as its field comments say; the provider changes
//      what it wants.
//   3. Connect the signals it needs: ColumnChanging (may move or refuse a
//      change of the navigation column), ItemClicked, HeaderRightClicked,
//      EditorFocusLost, ItemDoubleClicked, BeginLabelEdit (may refuse an
//      edit or change its text) and EndLabelEdit (the new text, or
//      cancelled). All are emitted on the window thread, synchronously.
//   4. After the data changed, Redraw...() the parts concerned, or
//      SetItemCount again.
// The list never clicks on the owner's behalf: taking the focus is Qt's own.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMetaType>
#include <QPixmap>
#include <QPointer>
#include <QTableView>
#include <functional>
#include <vector>

// One cell as the owner describes it. A colour left invalid is the field's
// default system colour (given with each); the background Qt::transparent
// leaves the cell unpainted.
struct CQuickListItemInfo {
  QString text;
  QString tooltip;           // empty: no tooltip; at most 80 characters are shown
  bool noHighlight = false;  // normal colours even when the row is selected
  bool editable = false;     // may be edited in place
  bool bold = false;
  bool italic = false;
  Qt::Alignment alignment;                          // preset: the column's alignment, centred in height
  bool elide = true;                                // an ellipsis where the text does not fit
  int imageIndex = -1;                              // into the image list; -1 none
  const std::vector<QPixmap>* imageList = nullptr;  // preset: the list's
  bool imageNoHighlight = true;                     // the image's background ignores the selection
  bool centreImage = false;
  bool blendSelectedImage = true;  // a selected, highlighted image is blended with the highlight
  bool showCheckBox = false;       // the cell starts with a check box
  bool checked = false;
  bool centreCheckBox = false;
  bool checkBoxNoHighlight = true;   // the check box's background ignores the selection
  int progressMax = -1;              // > 0 draws a progress bar in the text area
  int progressValue = 0;             // full when >= progressMax
  QColor progressColour;             // default: highlight
  QColor progressTextColour;         // default: highlighted text
  bool progressEdge = true;          // a sunken edge around the bar
  QColor textColour;                 // default: text
  QColor backgroundColour;           // default: base (window)
  QColor hotTextColour;              // default: link
  QColor selectedTextColour;         // default: highlighted text with focus, text without
  QColor selectedBackground;         // with focus; default highlight
  QColor selectedBackgroundNoFocus;  // default button face
  QColor currentTextColour;          // the navigation cell with focus; default highlighted text
  QColor currentBackground;          // the navigation cell with focus; default link
  int item = 0;                      // what is asked
  int subItem = 0;
  bool selected = false;  // computed: the cell shows its row's selection
  bool hot = false;       // computed: the row is under the pointer (hot tracking)
};

struct CQuickListColumnChange {
  int oldColumn = 0;
  int newColumn = 0;
  bool allow = true;
};
struct CQuickListClick {
  int item = -1;  // -1: no row was hit
  int subItem = -1;
  bool onImage = false;
  bool onCheckBox = false;
};
struct CQuickListEdit {
  int item = 0;
  int subItem = 0;
  QString text;  // the cell's text; the owner may change it
  bool refuse = false;
};

Q_DECLARE_METATYPE(CQuickListClick)

class CQuickList;

// The in-place editor over a cell (object name "1001").
class CQuickEdit : public QLineEdit {
 public:
  CQuickEdit(CQuickList* list, int item, int subItem, const QString& text, bool endOnFocusLoss);
  int Item() const { return m_item; }
  int SubItem() const { return m_subItem; }
  void SetEndOnFocusLoss(bool on) { m_endOnFocusLoss = on; }
  // Ends the edit: the list hears of it and the editor goes.
  void End(bool cancel, int key);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;

 private:
  CQuickList* m_list;
  int m_item, m_subItem;
  QString m_startText;
  bool m_endOnFocusLoss;
  bool m_ending = false;
};

class CQuickList : public QTableView {
  Q_OBJECT

 public:
  using CellProvider = std::function<void(CQuickListItemInfo& info)>;
  // The key that ended the last edit.
  static constexpr int kKeyEnter = 13, kKeyEscape = 27;

  explicit CQuickList(QWidget* parent = nullptr);
  ~CQuickList() override;

  // --- Contents.
  int InsertColumn(int column, const QString& title, Qt::Alignment alignment = Qt::AlignLeft,
                   int width = 100);
  int ColumnCount() const;
  void SetItemCount(int count);
  int ItemCount() const;
  void SetImageList(std::vector<QPixmap> images);
  void SetCellProvider(CellProvider provider) { m_provider = std::move(provider); }
  // The cell as the owner gives it now.
  CQuickListItemInfo GetCellInfo(int item, int subItem) const;

  // --- Options (the presets in brackets).
  void SetEditOnEnter(bool on) { m_editOnEnter = on; }               // on
  void SetEditOnF2(bool on) { m_editOnF2 = on; }                     // on
  void SetEditOnDblclk(bool on) { m_editOnDblclk = on; }             // on
  void SetEditOnWriteChar(bool on) { m_editOnWriteChar = on; }       // off
  void SetEndEditOnLostFocus(bool on);                               // on
  void EnableColumnNavigation(bool on) { m_columnNavigation = on; }  // on
  bool ColumnNavigation() const { return m_columnNavigation; }
  // The column type-ahead compares: -1 the navigation column, -2 none.
  void SetKeyboardSearchColumn(int column) { m_searchColumn = column; }
  void SetEmptyMessage(const QString& text);
  QString GetEmptyMessage() const { return m_emptyText; }
  void SetFullRowSelect(bool on) { m_fullRowSelect = on; }              // off
  void SetShowSelectionAlways(bool on) { m_showSelectionAlways = on; }  // off

  // --- State.
  int GetNavigationColumn() const { return m_navigationColumn; }
  // Moves the navigation column (ColumnChanging decides); false when refused.
  bool SetNavigationColumn(int column);
  int GetLastEndEditKey() const { return m_lastEndKey; }
  CQuickEdit* Editor() const { return m_editor; }
  bool IsItemSelected(int item) const;
  CQuickListClick HitTest(const QPoint& viewportPoint) const;

  // --- Editing: starts an edit of the cell (with `typed` after its text);
  // false when it cannot start. StopEdit ends an open one.
  bool EditSubItem(int item, int subItem, const QString& typed = {});
  void StopEdit(bool cancel = false);

  // --- Redraws of a part of the cells from the first to the last item in a
  // column (the rows on screen only).
  void RedrawCheckBoxes(int first, int last, int column);
  void RedrawImages(int first, int last, int column);
  void RedrawText(int first, int last, int column);
  void RedrawSubItems(int first, int last, int column);

  // For the delegate: the areas of a cell.
  enum class Part { CheckBox, Image, Text, Whole };
  QRect PartRect(int item, int subItem, Part part) const;

 signals:
  void ColumnChanging(CQuickListColumnChange& change);
  void ItemClicked(const CQuickListClick& click);
  void HeaderRightClicked(int column, const QPoint& globalPos);
  void EditorFocusLost();
  void ItemDoubleClicked(const CQuickListClick& click);
  void BeginLabelEdit(CQuickListEdit& edit);
  void EndLabelEdit(int item, int subItem, const QString& text, bool cancelled);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void paintEvent(QPaintEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void keyboardSearch(const QString& search) override;

 private:
  friend class CQuickEdit;
  class Model;
  void onEditEnded(int item, int subItem, const QString& text, bool cancel, int key);
  void redrawPart(int first, int last, int column, Part part);
  void redrawColumnInSelectedRows(int column);

  Model* m_model;
  CellProvider m_provider;
  std::vector<QPixmap> m_images;
  std::vector<Qt::Alignment> m_alignments;
  QPointer<CQuickEdit> m_editor;
  bool m_editOnEnter = true, m_editOnF2 = true, m_editOnDblclk = true, m_editOnWriteChar = false;
  bool m_endOnFocusLoss = true, m_columnNavigation = true;
  bool m_fullRowSelect = false, m_showSelectionAlways = false;
  int m_searchColumn = -1;
  int m_navigationColumn = 0;
  int m_lastEndKey = 0;
  QString m_emptyText;
  QString m_search;
  QElapsedTimer m_searchTimer;
};
