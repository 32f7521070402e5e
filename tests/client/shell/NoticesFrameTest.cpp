// The instant notice and the banner in the main window: a received notice
// opens the notice window over the status bar, a new one replaces it, a
// hostile one shows nothing or a clamped notice, and the window's end
// clears the shown flag that decides the resend to newcomers; the banner
// settings come from Client.ini at start and every change of the banner
// dialog reaches the camera's snapshot.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <climits>

#include "FrameFixture.h"
#include "client/content/CFlowTextDlg.h"
#include "client/content/CVideoBanner.h"
#include "client/controls/CBannerStatic.h"
#include "client/core/ContentRecords.h"
#include "client/core/MeetingDispatcher.h"
#include "client/shell/FrameDialogs.h"
#include "client/shell/ProgramMedia.h"
#include "common/records/ProtocolRecords.h"
#include "kernel/CZqKernel_String.h"

namespace {

struct NoticeFrame : FrameFixture {
  std::unique_ptr<CVideoConferenceMainFrame> frame;
  void Open() {
    frame = Frame();
    frame->show();
    ASSERT_TRUE(Pump([&] { return frame->isVisible(); }));
    QApplication::processEvents();  // the window takes notices once it has shown
  }
  // A notice record from the room, as the core hands it to its dispatcher.
  void Receive(const InstantNotice& n) {
    const std::vector<uint8_t> r = contentrecords::InstantNoticeRecord(n, {});
    frame->Core().Dispatcher().OnControlPacket(r.data(), r.size());
  }
  bool Shown() { return frame->Core().State().NoticeShown(); }
};

struct FlowText : NoticeFrame {};
struct VideoBanner : NoticeFrame {};

TEST_F(FlowText, ANoticeShowsOverTheStatusBarAndANewOneReplacesIt) {
  Open();
  Receive({"第一条公告", 60, 2, 0x000000FF, 0x00FFFFFF, 3});
  QPointer<CFlowTextDlg> first = frame->NoticeWindow();
  ASSERT_TRUE(first);
  EXPECT_TRUE(Shown());
  const QStatusBar* bar = frame->statusBar();
  const QPoint barTop = bar->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(first->geometry().top(), barTop.y());
  EXPECT_EQ(first->x(), barTop.x() + bar->width() - first->Banner()->width())
      << "its banner ends at the status bar's right end";
  EXPECT_EQ(first->size(), bar->size());
  EXPECT_EQ(first->Banner()->GetPiece(0).Text(), "第一条公告");

  Receive({"第二条公告", 60, 0, 0x00FF0000, 0x00FFFFFF, 3});
  QPointer<CFlowTextDlg> second = frame->NoticeWindow();
  ASSERT_TRUE(second);
  EXPECT_NE(second.data(), first.data());
  ASSERT_TRUE(Pump([&] { return first.isNull(); })) << "the first one closed at once";
  EXPECT_TRUE(Shown()) << "the old window's end leaves the new one's flag";
  EXPECT_EQ(second->pos(), QPoint(400, 0));

  second->close();
  EXPECT_FALSE(Shown());
  EXPECT_EQ(frame->Core().State().LastNotice().text, "第二条公告") << "the notice is kept, not resent";
}

TEST_F(FlowText, ANoticeBeforeTheWindowShowsWaitsForItsStatusBar) {
  frame = Frame();
  Receive({"早到的公告", 60, 2, 0x000000FF, 0x00FFFFFF, 3});
  EXPECT_FALSE(frame->NoticeWindow()) << "not placed by a status bar not laid out";
  frame->show();
  ASSERT_TRUE(Pump([&] { return frame->NoticeWindow() != nullptr; }));
  const QStatusBar* bar = frame->statusBar();
  EXPECT_EQ(frame->NoticeWindow()->y(), bar->mapToGlobal(QPoint(0, 0)).y());
  EXPECT_EQ(frame->NoticeWindow()->size(), bar->size());
  EXPECT_TRUE(Shown());
}

TEST_F(FlowText, HostileNoticesShowNothingOrAClampedNotice) {
  Open();
  Receive({"负的时长", -1, 2, 0, 0, 3});
  EXPECT_FALSE(frame->NoticeWindow());
  EXPECT_FALSE(Shown());
  Receive({"很长的时长", INT32_MAX, 7, 0, 0, INT32_MAX});
  CFlowTextDlg* w = frame->NoticeWindow();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->DurationMs(), CFlowTextDlg::kMaxDurationSeconds * 1000);
  EXPECT_EQ(w->pos(), QPoint(0, 0));
  EXPECT_FALSE(w->Banner()->TickPending());
  // A record beyond 50,000 bytes is refused whole.
  InstantNoticePacket p;
  p.duration = 5;
  std::vector<uint8_t> big = WithPayload(p, std::vector<uint8_t>(60'000 - 96, 'a'));
  frame->Core().Dispatcher().OnControlPacket(big.data(), big.size());
  EXPECT_EQ(frame->NoticeWindow(), w);
}

TEST_F(VideoBanner, BannerSettingsComeFromClientIniAndReachTheCamera) {
  Ini("isHF", "1");
  Ini("BannerStr", "会议横幅");
  Ini("bannerColor", std::to_string(0x0000FF));
  Ini("textColor", std::to_string(0xFFFFFF));
  Ini("bannerSite", "1");
  Ini("textSite", "1");
  Ini("isBannerRun", "1");
  Ini("bannerSpeex", "2");
  Open();
  auto banner = frame->Media().Banner().Current();
  EXPECT_TRUE(banner->shown);
  EXPECT_EQ(banner->text, "会议横幅");
  EXPECT_EQ(banner->bannerColour, 0xFFFF0000u) << "ARGB in memory";
  EXPECT_EQ(banner->textColour, 0xFFFFFFFFu);
  EXPECT_TRUE(banner->atBottom);
  EXPECT_EQ(banner->alignment, 1);
  EXPECT_TRUE(banner->scrolling);
  EXPECT_EQ(banner->speed, 2);

  frame->RunCommand(32977);
  auto* dialog = dynamic_cast<CVideoBanner*>(frame->Dialogs().Find(FrameDialog::Banner));
  ASSERT_TRUE(dialog);
  ExpectGrabbed(dialog, "banner-dialog-frame");
  dialog->findChild<QComboBox*>("1022")->setCurrentIndex(0);
  EXPECT_EQ(frame->Media().Banner().Current()->speed, 3) << "at once";
  dialog->findChild<QLineEdit*>("1164")->setText("新的横幅");
  dialog->findChild<QComboBox*>("1021")->setCurrentIndex(0);
  QTest::mouseClick(dialog->findChild<QPushButton*>("1"), Qt::LeftButton);
  banner = frame->Media().Banner().Current();
  EXPECT_EQ(banner->text, "新的横幅");
  EXPECT_FALSE(banner->atBottom);
  EXPECT_EQ(CZqKernel_String::Ansi2UTF8(IniValue("BannerStr")), "新的横幅") << "code page 936 in the file";
  EXPECT_EQ(IniValue("bannerColor"), "255");
}

}  // namespace
