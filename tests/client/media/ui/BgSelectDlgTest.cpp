// The virtual background picker on Qt's offscreen platform: what the folder
// gives the list, the thumbnails' geometry, the selection frame at two
// screen densities, choices applied to a real grabber at once, and the
// custom picture through the file choice. Its picture goes under
// build/artifacts/background.
#include <gtest/gtest.h>

#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "client/media/ui/BackgroundPicture.h"
#include "client/media/ui/CBgSelectDlg.h"
#include "client/media/video/CFrameGrabber.h"
#include "support/BuildPath.h"
#include "support/OffscreenApp.h"
#include "support/TestSupport.h"
#include "ui/ScriptedPrompter.h"

namespace fs = std::filesystem;

namespace {

const QColor kFrame(0x00, 0x78, 0xFF);

void savePicture(const fs::path& path, int w, int h, QColor colour, const char* format = nullptr) {
  QImage image(w, h, QImage::Format_RGB888);
  image.fill(colour);
  ASSERT_TRUE(image.save(QString::fromStdString(path.string()), format));
}

void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

struct Picker {
  explicit Picker(const fs::path& folder, int selection = 0, int dpi = 96) {
    testsupport::App();
    CBgSelectDlg::Hooks hooks;
    hooks.showOwnVideo = [this] { ++ownVideo; };
    hooks.setBackgroundOn = [this](bool on) { this->on.push_back(on); };
    hooks.writeCustomPath = [this](const std::string& p) { customPath = p; };
    dialog = std::make_unique<CBgSelectDlg>(std::move(hooks), prompter, &grabber, selection, nullptr,
                                            BgSelectOptions{folder.string(), dpi});
    dialog->show();
    dialog->resize(dialog->sizeHint());
    QCoreApplication::processEvents();
  }
  void click(int row) {
    QListWidget* list = dialog->m_list;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> t;
    for (int i = 0; i < dialog->m_list->count(); ++i)
      t.push_back(dialog->m_list->item(i)->text().toStdString());
    return t;
  }

  ui::ScriptedPrompter prompter;
  CFrameGrabber grabber;
  int ownVideo = 0;
  std::vector<bool> on;
  std::string customPath;
  std::unique_ptr<CBgSelectDlg> dialog;
};

// The width of the frame colour's run downwards through the middle of the
// selected item's icon top edge.
int frameRun(CBgSelectDlg& dialog, int row) {
  QListWidget* list = dialog.m_list;
  const QImage shot = list->viewport()->grab().toImage();
  const QRect item = list->visualItemRect(list->item(row));
  const int x = item.center().x();
  int run = 0, best = 0;
  for (int y = std::max(0, item.top() - 4); y < item.bottom() && y < shot.height(); ++y) {
    if (QColor(shot.pixel(x, y)) == kFrame) {
      best = std::max(best, ++run);
    } else {
      run = 0;
    }
  }
  return best;
}

}  // namespace

class VirtualBackgroundPicker : public ::testing::Test {
 protected:
  testsupport::TempDir temp;
  const fs::path folder = temp.path();
};

TEST_F(VirtualBackgroundPicker, TenPicturesGiveSeven) {
  for (int i = 0; i < 10; ++i)
    savePicture(folder / ("p" + std::to_string(i) + ".png"), 40, 30, QColor(20 * i, 0, 0));
  Picker p(folder);
  EXPECT_EQ(p.texts(), (std::vector<std::string>{"空白", "背景图1", "背景图2", "背景图3", "背景图4",
                                                 "背景图5", "背景图6", "背景图7"}));
  const auto& paths = p.dialog->Paths();
  ASSERT_EQ(paths.size(), 8u);
  EXPECT_TRUE(paths[0].empty());
  EXPECT_EQ(std::set<std::string>(paths.begin() + 1, paths.end()).size(), 7u);
  for (size_t i = 1; i < paths.size(); ++i) EXPECT_EQ(fs::path(paths[i]).parent_path(), folder);
  // The remembered index is preselected, and opening applies nothing.
  EXPECT_EQ(p.dialog->m_list->currentRow(), 0);
  EXPECT_TRUE(p.on.empty());
}

TEST_F(VirtualBackgroundPicker, CapitalExtensionTakenOtherFilesSkipped) {
  savePicture(folder / "beach.JPG", 40, 30, Qt::yellow, "JPG");
  write(folder / "notes.txt", "not a picture");
  write(folder / "bg.onnx", "model bytes");
  write(folder / "broken.png", "not a png");
  fs::create_directories(folder / "folder.png");
  Picker p(folder);
  EXPECT_EQ(p.texts(), (std::vector<std::string>{"空白", "背景图1"}));
  EXPECT_EQ(p.dialog->Paths().at(1), (folder / "beach.JPG").string());
}

TEST_F(VirtualBackgroundPicker, MissingFolderLeavesOnlyBlank) {
  Picker p(folder / "none");
  EXPECT_EQ(p.texts(), (std::vector<std::string>{"空白"}));
}

TEST_F(VirtualBackgroundPicker, WidePictureIsCentredInItsThumbnail) {
  savePicture(folder / "wide.png", 1000, 500, QColor(200, 10, 10));
  const QImage t = CBgSelectDlg::MakeThumbnail((folder / "wide.png").string(), 150, 113);
  ASSERT_EQ(t.size(), QSize(150, 113));
  const QColor canvas(0xF0, 0xF0, 0xF0), picture(200, 10, 10);
  for (int x : {0, 75, 149}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(QColor(t.pixel(x, 18)), canvas);
    EXPECT_EQ(QColor(t.pixel(x, 19)), picture);
    EXPECT_EQ(QColor(t.pixel(x, 93)), picture);
    EXPECT_EQ(QColor(t.pixel(x, 94)), canvas);
  }
  EXPECT_TRUE(CBgSelectDlg::MakeThumbnail((folder / "none.png").string(), 150, 113).isNull());
}

TEST_F(VirtualBackgroundPicker, DensityScalesThumbnailsAndFrame) {
  savePicture(folder / "a.png", 60, 40, Qt::darkGreen);
  struct Case {
    int dpi;
    QSize thumbnail;
    int frame;
  } cases[] = {{96, {150, 113}, 3}, {144, {225, 169}, 4}, {72, {150, 113}, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    EXPECT_EQ(CBgSelectDlg::ThumbnailSizeFor(c.dpi), c.thumbnail);
    EXPECT_EQ(CBgSelectDlg::FrameWidthFor(c.dpi), c.frame);
    Picker p(folder, 1, c.dpi);
    EXPECT_EQ(p.dialog->m_list->iconSize(), c.thumbnail);
    EXPECT_EQ(frameRun(*p.dialog, 1), c.frame);
    EXPECT_EQ(frameRun(*p.dialog, 0), 0);
  }
}

TEST_F(VirtualBackgroundPicker, ChoicesGoToTheGrabberAtOnce) {
  savePicture(folder / "red.png", 64, 48, Qt::red);
  Picker p(folder);
  p.click(1);
  EXPECT_EQ(p.dialog->Selection(), 1);
  EXPECT_EQ(p.dialog->PicturePath(), (folder / "red.png").string());
  EXPECT_TRUE(p.grabber.HasBackground());
  EXPECT_EQ(p.ownVideo, 1);
  EXPECT_EQ(p.on, (std::vector<bool>{true}));
  EXPECT_EQ(frameRun(*p.dialog, 1), 3);

  fs::create_directories(ARTIFACT_DIR);
  EXPECT_TRUE(
      p.dialog->grab().save(QString::fromStdString((fs::path(ARTIFACT_DIR) / "picker.png").string())));

  p.click(0);
  EXPECT_EQ(p.dialog->Selection(), 0);
  EXPECT_TRUE(p.dialog->PicturePath().empty());
  EXPECT_FALSE(p.grabber.HasBackground());
  EXPECT_EQ(p.ownVideo, 1);
  EXPECT_EQ(p.on, (std::vector<bool>{true, false}));
  QTest::mouseClick(p.dialog->m_ok, Qt::LeftButton);
  EXPECT_EQ(p.dialog->result(), QDialog::Accepted);
}

TEST_F(VirtualBackgroundPicker, CustomPictureThenReopenSelectsNothing) {
  savePicture(folder / "red.png", 64, 48, Qt::red);
  fs::create_directories(folder / "other");
  savePicture(folder / "other" / "custom.bmp", 32, 32, Qt::blue);
  {
    Picker p(folder, 1);
    p.prompter.QueueFile((folder / "other" / "custom.bmp").string());
    QTest::mouseClick(p.dialog->m_customButton, Qt::LeftButton);
    EXPECT_EQ(p.dialog->result(), QDialog::Accepted);
    EXPECT_EQ(p.dialog->Selection(), -1);
    EXPECT_EQ(p.dialog->PicturePath(), (folder / "other" / "custom.bmp").string());
    EXPECT_EQ(p.customPath, p.dialog->PicturePath());
    EXPECT_TRUE(p.grabber.HasBackground());
    EXPECT_EQ(p.on, (std::vector<bool>{true}));
    ASSERT_EQ(p.prompter.ShownBoxes().size(), 1u);
    EXPECT_EQ(p.prompter.ShownBoxes()[0].text, "图片文件 (*.bmp *.jpg *.png)");
  }
  Picker reopened(folder, -1);
  EXPECT_TRUE(reopened.dialog->m_list->selectedItems().isEmpty());
  // The file choice cancelled ends the picker with Cancel.
  reopened.prompter.QueueFile("");
  QTest::mouseClick(reopened.dialog->m_customButton, Qt::LeftButton);
  EXPECT_EQ(reopened.dialog->result(), QDialog::Rejected);
  EXPECT_TRUE(reopened.customPath.empty());
}

TEST(VirtualBackgroundPictureFile, ReadAsBgrOrRefused) {
  testsupport::TempDir temp;
  const fs::path folder = temp.path();
  testsupport::App();
  savePicture(folder / "c.png", 3, 2, QColor(10, 20, 30));
  background::BgrPicture p;
  ASSERT_TRUE(background::LoadBgrPicture((folder / "c.png").string(), p));
  EXPECT_EQ(p.width, 3);
  EXPECT_EQ(p.height, 2);
  ASSERT_EQ(p.pixels.size(), 18u);
  EXPECT_EQ(p.pixels[0], 30);
  EXPECT_EQ(p.pixels[1], 20);
  EXPECT_EQ(p.pixels[2], 10);
  write(folder / "bad.png", "\x89PNG not really");
  EXPECT_FALSE(background::LoadBgrPicture((folder / "bad.png").string(), p));
  EXPECT_FALSE(background::LoadBgrPicture((folder / "none.png").string(), p));
  // Wider than 8192 pixels: refused before it is decoded.
  savePicture(folder / "wide.png", 8193, 2, Qt::red);
  EXPECT_FALSE(background::LoadBgrPicture((folder / "wide.png").string(), p));
  EXPECT_EQ(p.width, 3);  // the earlier picture is left as it was
}
