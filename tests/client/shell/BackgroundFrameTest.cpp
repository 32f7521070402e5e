// The virtual background in the main window: "虚拟背景" (33144) runs the
// picker over the own camera's grabber; each choice reaches the grabber and
// the camera's snapshot at once, and when the picker ends (OK or Cancel)
// the frame keeps the selection for the next opening and the path for a
// grabber that has no background; a custom picture is written to
// Client.ini and reopens with nothing selected.
#include <stdlib.h>

#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "FrameFixture.h"
#include "client/media/ui/CBgSelectDlg.h"
#include "client/shell/FrameDialogs.h"
#include "client/shell/ProgramMedia.h"

namespace {

struct VirtualBackgroundFrame : FrameFixture {
  std::unique_ptr<CVideoConferenceMainFrame> frame;
  testsupport::TempDir pictures;

  void SetUp() override {
    FrameFixture::SetUp();
    QImage red(64, 48, QImage::Format_RGB888);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString((pictures / "red.png").string())));
    QImage blue(64, 48, QImage::Format_RGB888);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(QString::fromStdString((pictures / "custom.bmp").string())));
    ::setenv("TANDORA_BACKGROUND_DIR", pictures.path().c_str(), 1);
    frame = Frame();
  }
  void TearDown() override {
    frame.reset();
    ::unsetenv("TANDORA_BACKGROUND_DIR");
    FrameFixture::TearDown();
  }
  CBgSelectDlg* OpenPicker() {
    EXPECT_TRUE(frame->CommandAction(33144)->isEnabled());
    EXPECT_TRUE(frame->RunCommand(33144));
    auto* dialog = dynamic_cast<CBgSelectDlg*>(frame->Dialogs().Find(FrameDialog::VirtualBackground));
    EXPECT_NE(dialog, nullptr);
    return dialog;
  }
  std::shared_ptr<const BannerSettings> Camera() { return frame->Media().Banner().Current(); }
};

TEST_F(VirtualBackgroundFrame, ChoicesApplyAtOnceAndTheFrameKeepsThem) {
  CBgSelectDlg* dialog = OpenPicker();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->m_list->currentRow(), 0);
  const std::string first = dialog->Paths().at(1);  // in the order the folder lists them
  dialog->m_list->setCurrentRow(1);
  EXPECT_TRUE(Camera()->backgroundReplacement) << "on at once";
  EXPECT_TRUE(frame->Media().Camera().Grabber().HasBackground());
  EXPECT_TRUE(Camera()->backgroundPath.empty()) << "kept when the picker ends";
  // Closing the window (Cancel) keeps the choice as OK does.
  QPointer<CBgSelectDlg> guard(dialog);
  dialog->close();
  ASSERT_TRUE(Pump([&] { return guard.isNull(); }));
  EXPECT_TRUE(Camera()->backgroundReplacement);
  EXPECT_EQ(Camera()->backgroundPath, first);

  dialog = OpenPicker();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->m_list->currentRow(), 1) << "the remembered index";
  dialog->m_list->setCurrentRow(0);
  EXPECT_FALSE(Camera()->backgroundReplacement);
  EXPECT_FALSE(frame->Media().Camera().Grabber().HasBackground());
  guard = dialog;
  QTest::mouseClick(dialog->m_ok, Qt::LeftButton);
  ASSERT_TRUE(Pump([&] { return guard.isNull(); }));
  EXPECT_FALSE(Camera()->backgroundReplacement);
  EXPECT_TRUE(Camera()->backgroundPath.empty());
}

TEST_F(VirtualBackgroundFrame, CustomPictureIsWrittenAndReopensWithNothingSelected) {
  CBgSelectDlg* dialog = OpenPicker();
  ASSERT_TRUE(dialog);
  const std::string custom = (pictures / "custom.bmp").string();
  prompter.QueueFile(custom);
  QPointer<CBgSelectDlg> guard(dialog);
  QTest::mouseClick(dialog->m_customButton, Qt::LeftButton);
  ASSERT_TRUE(Pump([&] { return guard.isNull(); }));
  EXPECT_TRUE(Camera()->backgroundReplacement);
  EXPECT_EQ(Camera()->backgroundPath, custom);
  EXPECT_EQ(CIniFile(Path()).ReadString("BgSettings", "CustomBgPath"), custom);
  dialog = OpenPicker();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->m_list->selectedItems().isEmpty());
  EXPECT_EQ(dialog->m_list->count(), 3);  // "空白" and the folder's two pictures
}

}  // namespace
