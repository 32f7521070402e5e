// The client's controls on Qt's offscreen platform, driven by QTest: the
// rich edit (RTF in and out, its menu's states, the font command, one-line
// input), the owner-drawn list (colours, navigation, editing, search,
// progress, the empty text), the wrapping list box and the cell-editing
// list. Their looks are grabbed to PNG.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include "client/controls/CEditListCtrl.h"
#include "client/controls/CMultiLineListBox.h"
#include "client/controls/CQuickList.h"
#include "client/controls/CRichEditCtrlEx.h"
#include "client/controls/rtf/RtfCodec.h"
#include "support/BuildPath.h"
#include "support/OffscreenApp.h"

namespace {

using testsupport::App;

void Save(QWidget* w, const char* name) {
  QDir().mkpath(ARTIFACT_DIR);
  EXPECT_TRUE(w->grab().save(QString(ARTIFACT_DIR) + "/" + name));
}

bool Enabled(QMenu* menu, int id) {
  for (QAction* a : menu->actions())
    if (a->objectName() == QString::number(id)) return a->isEnabled();
  ADD_FAILURE() << "no command " << id;
  return false;
}

TEST(RichEdit, RtfOutAndBackKeepsTheContent) {
  App();
  CRichEditCtrlEx edit;
  const std::string rtfIn =
      rtf::Write({{{{"红色粗体", {"宋体", 28, true, 0x0000FF, true, false, false, false}},
                    {" plain", {"Arial", 20, false, 0, false, false, false, false}}},
                   {{"second line", {"宋体", 20, false, 0, false, true, true, false}}}}});
  edit.SetRtf(rtfIn);
  EXPECT_EQ(edit.toPlainText(), "红色粗体 plain\nsecond line");
  const QTextCharFormat first = edit.document()->begin().begin().fragment().charFormat();
  EXPECT_EQ(first.fontWeight(), QFont::Bold);
  EXPECT_EQ(first.foreground().color(), QColor(255, 0, 0));
  EXPECT_DOUBLE_EQ(first.fontPointSize(), 14);
  rtf::Document in, out;
  ASSERT_TRUE(rtf::Read(rtfIn, in));
  ASSERT_TRUE(rtf::Read(edit.GetRtf(), out));
  EXPECT_EQ(rtf::Normalised(out), rtf::Normalised(in));
  edit.SetRtf("not rtf {\\b at all}");
  EXPECT_EQ(edit.toPlainText(), "not rtf {\\b at all}") << "a text that is not RTF comes in as text";
}

TEST(RichEdit, TheMenuFollowsTheSelectionAndTheUndoStack) {
  App();
  QWidget parent;
  QFont font("Arial");
  font.setPointSize(13);
  parent.setFont(font);
  CRichEditCtrlEx edit(&parent);
  EXPECT_EQ(edit.font().pointSize(), 13) << "the parent's font";
  std::unique_ptr<QMenu> menu(edit.CreateContextMenu());
  QStringList texts;
  for (QAction* a : menu->actions()) texts << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(texts,
            (QStringList{"撤销", "-", "&T剪切", "&C复制", "&P粘贴", "&C清除", "-", "&A全选", "-", "&F字体"}));
  for (int id : {101, 102, 103, 105}) EXPECT_FALSE(Enabled(menu.get(), id)) << id;
  EXPECT_TRUE(Enabled(menu.get(), 106));
  EXPECT_TRUE(Enabled(menu.get(), 107));
  QTest::keyClicks(&edit, "abc");
  edit.selectAll();
  menu.reset(edit.CreateContextMenu());
  for (int id : {101, 102, 103, 105}) EXPECT_TRUE(Enabled(menu.get(), id)) << id;
  edit.setReadOnly(true);
  menu.reset(edit.CreateContextMenu());
  EXPECT_TRUE(Enabled(menu.get(), 103));
  for (int id : {101, 102, 104, 105}) EXPECT_FALSE(Enabled(menu.get(), id)) << id;
}

TEST(RichEdit, TheFontCommandWithoutASelectionSetsWhatIsTypedNext) {
  App();
  CRichEditCtrlEx edit;
  QTest::keyClicks(&edit, "old");
  edit.SetFontChooser([](QFont& f, QColor& c) {
    f = QFont("宋体");
    f.setPointSize(16);
    f.setBold(true);
    f.setUnderline(true);
    c = QColor(0, 128, 0);
    return true;
  });
  edit.OnFont();
  QTest::keyClicks(&edit, "new");
  QTextCursor c(edit.document());
  c.setPosition(1);
  EXPECT_NE(c.charFormat().fontWeight(), QFont::Bold) << "text already there keeps its font";
  c.setPosition(5);
  EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
  EXPECT_TRUE(c.charFormat().fontUnderline());
  EXPECT_DOUBLE_EQ(c.charFormat().fontPointSize(), 16);
  EXPECT_EQ(c.charFormat().foreground().color(), QColor(0, 128, 0));
  edit.Clear();
  EXPECT_EQ(edit.SelectionCharFormat().fontWeight(), QFont::Bold) << "kept when emptied";
  // With a selection only the selection changes.
  QTest::keyClicks(&edit, "abcd");
  QTextCursor sel = edit.textCursor();
  sel.setPosition(1);
  sel.setPosition(3, QTextCursor::KeepAnchor);
  edit.setTextCursor(sel);
  edit.SetFontChooser([](QFont& f, QColor&) {
    f.setItalic(true);
    return true;
  });
  edit.OnFont();
  c.setPosition(1);
  EXPECT_FALSE(c.charFormat().fontItalic());
  c.setPosition(3);
  EXPECT_TRUE(c.charFormat().fontItalic());
  edit.SetFontChooser([](QFont&, QColor&) { return false; });
  edit.Clear();
  edit.OnFont();
  EXPECT_FALSE(edit.SelectionCharFormat().fontItalic()) << "cancelled: nothing changes";
}

TEST(RichEdit, OneLineInputReportsEnterAndTakesNoLineBreaks) {
  App();
  CRichEditCtrlEx edit;
  edit.SetSingleLine(true);
  QSignalSpy enter(&edit, &CRichEditCtrlEx::returnPressed);
  QTest::keyClicks(&edit, "a");
  QTest::keyClick(&edit, Qt::Key_Return);
  EXPECT_EQ(enter.count(), 1);
  QApplication::clipboard()->setText("b\nc\r\nd");
  edit.paste();
  EXPECT_EQ(edit.toPlainText(), "ab c d");
  auto* html = new QMimeData;
  html->setHtml("<a href=\"file:///x\">link</a>");
  html->setText("link");
  QApplication::clipboard()->setMimeData(html);
  edit.paste();
  EXPECT_EQ(edit.toPlainText(), "ab c dlink");
  EXPECT_TRUE(edit.anchorAt(edit.cursorRect().center()).isEmpty()) << "pasted markup stays text";
}

// A list whose owner keeps its cells in a table.
struct QuickListFixture : ::testing::Test {
  std::unique_ptr<CQuickList> list;
  std::vector<std::vector<QString>> cells;
  std::function<void(CQuickListItemInfo&)> extra;

  void SetUp() override {
    App();
    list = std::make_unique<CQuickList>();
    list->resize(420, 200);
    list->InsertColumn(0, "用户名", Qt::AlignLeft, 120);
    list->InsertColumn(1, "状态", Qt::AlignLeft, 120);
    list->InsertColumn(2, "进度", Qt::AlignLeft, 120);
    cells = {{"alice", "a1", ""}, {"bob", "b1", ""}, {"Barbara", "b2", ""}, {"carol", "c1", ""}};
    list->SetCellProvider([this](CQuickListItemInfo& info) {
      info.text = cells.at(static_cast<size_t>(info.item)).at(static_cast<size_t>(info.subItem));
      info.editable = true;
      if (extra) extra(info);
    });
    list->SetItemCount(static_cast<int>(cells.size()));
    list->show();
    QApplication::processEvents();
  }
  QPoint Centre(int row, int column) const {
    return list->visualRect(list->model()->index(row, column)).center();
  }
  // A pixel of the cell right of its text, away from any frame.
  QColor Pixel(int row, int column) {
    const QRect r = list->visualRect(list->model()->index(row, column));
    return list->viewport()->grab().toImage().pixelColor(r.right() - 6, r.center().y());
  }
};

TEST_F(QuickListFixture, DefaultCellsLookLikeAStandardReportList) {
  list->EnableColumnNavigation(false);
  list->setFocus();
  QApplication::processEvents();
  const QPalette p = list->palette();
  EXPECT_EQ(Pixel(0, 0), p.color(QPalette::Base));
  list->selectRow(1);
  QApplication::processEvents();
  EXPECT_EQ(Pixel(1, 0), p.color(QPalette::Highlight)) << "selected, with focus";
  EXPECT_EQ(Pixel(1, 1), p.color(QPalette::Base)) << "only column 0 without full-row selection";
  list->SetShowSelectionAlways(true);
  list->clearFocus();
  QWidget other;
  other.show();
  other.setFocus();
  QApplication::processEvents();
  EXPECT_EQ(Pixel(1, 0), p.color(QPalette::Button)) << "selected, without focus";
  Save(list.get(), "quick-list.png");
}

TEST_F(QuickListFixture, TheOwnerMayRefuseOrMoveAColumnChange) {
  list->setFocus();
  list->setCurrentIndex(list->model()->index(0, 0));
  std::function<void(CQuickListColumnChange&)> rule = [](CQuickListColumnChange&) {};
  QObject::connect(list.get(), &CQuickList::ColumnChanging, [&](CQuickListColumnChange& c) { rule(c); });
  QTest::keyClick(list.get(), Qt::Key_Right);
  EXPECT_EQ(list->GetNavigationColumn(), 1);
  rule = [](CQuickListColumnChange& c) { c.allow = false; };
  QTest::keyClick(list.get(), Qt::Key_Right);
  EXPECT_EQ(list->GetNavigationColumn(), 1) << "refused";
  rule = [](CQuickListColumnChange& c) {
    EXPECT_EQ(c.oldColumn, 1);
    EXPECT_EQ(c.newColumn, 0);
    c.newColumn = 2;
  };
  QTest::keyClick(list.get(), Qt::Key_Left);
  EXPECT_EQ(list->GetNavigationColumn(), 2) << "the owner's choice";
  // A click makes its column the navigation column.
  rule = [](CQuickListColumnChange&) {};
  QSignalSpy clicks(list.get(), &CQuickList::ItemClicked);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, Centre(2, 1));
  EXPECT_EQ(list->GetNavigationColumn(), 1);
  ASSERT_EQ(clicks.count(), 1);
  const auto click = clicks.at(0).at(0).value<CQuickListClick>();
  EXPECT_EQ(click.item, 2);
  EXPECT_EQ(click.subItem, 1);
}

TEST_F(QuickListFixture, EditingStartsEndsAndRefuses) {
  QSignalSpy ended(list.get(), &CQuickList::EndLabelEdit);
  list->setFocus();
  list->setCurrentIndex(list->model()->index(1, 0));
  QTest::keyClick(list.get(), Qt::Key_F2);
  ASSERT_TRUE(list->Editor());
  EXPECT_EQ(list->Editor()->objectName(), "1001");
  EXPECT_EQ(list->Editor()->text(), "bob");
  QTest::keyClicks(list->Editor(), "by");
  QTest::keyClick(list->Editor(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_FALSE(list->Editor());
  ASSERT_EQ(ended.count(), 1);
  EXPECT_EQ(ended.at(0).at(2).toString(), "bobby");
  EXPECT_FALSE(ended.at(0).at(3).toBool());
  EXPECT_EQ(list->GetLastEndEditKey(), CQuickList::kKeyEnter);
  // Escape cancels: no text.
  ASSERT_TRUE(list->EditSubItem(1, 1));
  QTest::keyClicks(list->Editor(), "zz");
  QTest::keyClick(list->Editor(), Qt::Key_Escape);
  ASSERT_EQ(ended.count(), 2);
  EXPECT_TRUE(ended.at(1).at(2).toString().isNull());
  EXPECT_TRUE(ended.at(1).at(3).toBool());
  EXPECT_EQ(list->GetLastEndEditKey(), CQuickList::kKeyEscape);
  // Typing a letter opens the editor on the current column with the letter.
  list->SetEditOnWriteChar(true);
  list->SetNavigationColumn(1);
  QTest::keyClick(list.get(), Qt::Key_X);
  ASSERT_TRUE(list->Editor());
  EXPECT_EQ(list->Editor()->text(), "b1x");
  list->StopEdit(true);
  // A narrow column, a cell that is not editable, a refusal: no editor.
  list->setColumnWidth(2, 4);
  EXPECT_FALSE(list->EditSubItem(0, 2));
  extra = [](CQuickListItemInfo& i) { i.editable = i.item != 3; };
  EXPECT_FALSE(list->EditSubItem(3, 0));
  QObject::connect(list.get(), &CQuickList::BeginLabelEdit,
                   [](CQuickListEdit& e) { e.refuse = e.item == 2; });
  EXPECT_FALSE(list->EditSubItem(2, 0));
  EXPECT_FALSE(list->Editor());
}

TEST_F(QuickListFixture, ADoubleClickOnACheckBoxReportsButDoesNotEdit) {
  extra = [](CQuickListItemInfo& i) {
    if (i.subItem == 1) i.showCheckBox = true;
  };
  QSignalSpy doubles(list.get(), &CQuickList::ItemDoubleClicked);
  const QRect box = list->PartRect(0, 1, CQuickList::Part::CheckBox);
  ASSERT_FALSE(box.isEmpty());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, box.center());
  ASSERT_EQ(doubles.count(), 1);
  EXPECT_TRUE(doubles.at(0).at(0).value<CQuickListClick>().onCheckBox);
  EXPECT_FALSE(list->Editor());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, Centre(0, 0));
  EXPECT_TRUE(list->Editor());
  list->StopEdit();
  list->SetEditOnDblclk(false);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, Centre(0, 0));
  EXPECT_EQ(doubles.count(), 2) << "no report while double-click editing is off";
}

TEST_F(QuickListFixture, ProgressSearchTooltipsAndTheEmptyText) {
  extra = [](CQuickListItemInfo& i) {
    if (i.subItem == 2) {
      i.progressMax = 100;
      i.progressValue = i.item == 0 ? 250 : 0;
      i.progressColour = QColor(0, 200, 0);
    }
    i.tooltip = QString(100, 'T');
  };
  list->viewport()->update();
  QApplication::processEvents();
  const QRect bar = list->visualRect(list->model()->index(0, 2));
  const QImage image = list->viewport()->grab().toImage();
  EXPECT_EQ(image.pixelColor(bar.right() - 4, bar.center().y()), QColor(0, 200, 0))
      << "above the maximum: full";
  const QRect empty = list->visualRect(list->model()->index(1, 2));
  EXPECT_NE(image.pixelColor(empty.right() - 4, empty.center().y()), QColor(0, 200, 0));
  EXPECT_EQ(list->GetCellInfo(0, 0).tooltip.size(), 80);

  // Type-ahead on the navigation column, from the next row, case-insensitive.
  list->setFocus();
  list->setCurrentIndex(list->model()->index(0, 0));
  QTest::keyClick(list.get(), Qt::Key_B);
  EXPECT_EQ(list->currentIndex().row(), 1);
  QTest::keyClicks(list.get(), "ar");
  EXPECT_EQ(list->currentIndex().row(), 2) << "\"bar\" finds Barbara";
  QTest::qWait(QApplication::keyboardInputInterval() + 50);
  QTest::keyClick(list.get(), Qt::Key_A);
  EXPECT_EQ(list->currentIndex().row(), 0) << "wraps around";

  list->SetItemCount(0);
  list->SetEmptyMessage("没有用户");
  const QImage blank = list->viewport()->grab().toImage();
  bool inked = false;
  for (int x = 0; x < blank.width() && !inked; ++x)
    for (int y = 10; y < 40 && !inked; ++y)
      inked = blank.pixelColor(x, y) == list->palette().color(QPalette::Text);
  EXPECT_TRUE(inked) << "the empty text is drawn";
}

TEST(MultiLineListBox, ItemsWrapAsMeasuredAndSelectionHighlights) {
  App();
  CMultiLineListBox box;
  box.resize(200, 300);
  box.show();
  const QFontMetrics fm(box.font());
  QString three;
  while (fm.boundingRect(QRect(0, 0, box.viewport()->width(), 10000), Qt::TextWordWrap, three).height() <
         3 * fm.lineSpacing())
    three += "word ";
  box.InsertItem("short", QColor(255, 255, 255), 0);
  box.InsertItem(three, QColor(255, 200, 200), 0);
  EXPECT_EQ(box.item(0)->text(), three) << "inserted at its index";
  const int height = box.MeasureItem(0);
  EXPECT_EQ(height,
            fm.boundingRect(QRect(0, 0, box.viewport()->width(), 10000), Qt::TextWordWrap, three).height());
  EXPECT_GE(height, 3 * fm.height());
  QApplication::processEvents();
  EXPECT_EQ(box.visualItemRect(box.item(0)).height(), height);
  EXPECT_EQ(box.ItemColour(0), QColor(255, 200, 200));
  const QRect r = box.visualItemRect(box.item(0));
  EXPECT_EQ(box.viewport()->grab().toImage().pixelColor(r.right() - 2, r.top() + 1), QColor(255, 200, 200));
  box.item(0)->setSelected(true);
  QApplication::processEvents();
  EXPECT_EQ(box.viewport()->grab().toImage().pixelColor(r.right() - 2, r.top() + 1),
            box.palette().color(QPalette::Highlight));
  Save(&box, "multiline-list.png");
}

TEST(EditListCtrl, ASecondClickOnTheChosenCellEditsIt) {
  App();
  CEditListCtrl list;
  list.resize(320, 160);
  list.InsertColumn(0, "名称", 100);
  list.InsertColumn(1, "值", 100);
  list.InsertColumn(2, "备注", 100);
  for (int row = 0; row < 3; ++row) {
    list.InsertItem(row, QString("row%1").arg(row));
    list.SetItemText(row, 1, QString("v%1").arg(row));
  }
  list.show();
  QApplication::processEvents();
  auto centre = [&](int row, int column) {
    return list.visualRect(list.model()->index(row, column)).center();
  };
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre(1, 1));
  EXPECT_EQ(list.SelectedRow(), 1);
  EXPECT_EQ(list.SelectedColumn(), 1);
  EXPECT_FALSE(list.Editing()) << "the first click only chooses";
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre(2, 1));
  EXPECT_EQ(list.SelectedRow(), 2) << "a click elsewhere moves the choice";
  EXPECT_FALSE(list.Editing());
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre(2, 1));
  ASSERT_TRUE(list.Editing());
  // The open editor (a closed one may still wait for its deletion).
  auto openEditor = [&]() -> QLineEdit* {
    for (QLineEdit* e : list.viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) return e;
    return nullptr;
  };
  auto* editor = openEditor();
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->geometry().left(), list.visualRect(list.model()->index(2, 1)).left() + 4);
  editor->setText("changed");
  QTest::keyClick(editor, Qt::Key_Escape);
  QApplication::processEvents();  // the delegate ends its editor queued
  EXPECT_FALSE(list.Editing());
  EXPECT_EQ(list.GetItemText(2, 1), "v2") << "cancelled";
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre(2, 1));
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre(2, 1));
  editor = openEditor();
  ASSERT_TRUE(editor && list.Editing());
  editor->setText("changed");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(list.GetItemText(2, 1), "changed");
  // The first column never opens an editor this way.
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre(0, 0));
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre(0, 0));
  EXPECT_FALSE(list.Editing());
  Save(&list, "edit-list.png");
}

}  // namespace
