// The member list and the own-media panel in the main window on Qt's
// offscreen platform, with the control records they send caught at a
// scripted control port: a click on each cell for a member and for the
// chairman (room-wide or not), the chairman-control refusal, a member
// without camera or microphone, one screen at a time; find through the
// context menu and its dialog; double clicks and the chat recipient; the
// caption; the panel's layout, its level meters and the microphone icon
// that tells the room. The panes are grabbed under build/artifacts/client.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <cstring>
#include <filesystem>

#include "client/content/CTextDlg.h"
#include "client/controls/CQuickList.h"
#include "client/controls/CRichEditCtrlEx.h"
#include "client/core/MeetingDispatcher.h"
#include "client/media/ui/CRemoteCameraControlDlg.h"
#include "client/protocol/ScriptedDiz.h"
#include "client/screen/ui/CSelShareTypeDlg.h"
#include "client/settings/WindowMessages.h"
#include "client/shell/CRoomDialogs.h"
#include "client/shell/CUserControlView.h"
#include "client/shell/CUserListView.h"
#include "client/shell/FrameFixture.h"
#include "client/shell/MemberImages.h"
#include "support/PseudoTerminal.h"

namespace {

ControlPacket Packet(const scripted::Record& r) {
  ControlPacket out;
  std::memcpy(&out, r.data(), std::min(r.size(), sizeof out));
  return out;
}

struct MemberPanes : FrameFixture {
  scripted::ScriptedDiz control;
  std::unique_ptr<CVideoConferenceMainFrame> frame;

  void SetUp() override {
    FrameFixture::SetUp();
    ASSERT_TRUE(control.Bound());
    Ini("username", "alice");
    Ini("ip", "127.0.0.1");
    Ini("controlPort", std::to_string(control.Port()));
    frame = Frame();
    frame->resize(1400, 900);
    frame->show();
    frame->ConnectToDiz();
    ASSERT_TRUE(control.WaitAccepted(1));
    ASSERT_TRUE(WaitType(ControlType::ControlRegister)) << "registered";
    // The own row, then ann with camera and microphone, bob with neither.
    MeetingDispatcher& d = frame->Core().Dispatcher();
    d.ShowUserLoggedIn("alice");
    d.ShowUserLoggedIn("ann");
    d.ShowUserLoggedIn("bob");
    d.UpdateUserDeviceState("ann", true, true);
    control.Drain();
  }
  void TearDown() override {
    frame.reset();
    FrameFixture::TearDown();
  }
  // The own state told to the whole room (no addressee).
  std::optional<scripted::Record> WaitOwnState() {
    return control.WaitReceived([](const scripted::Record& r) {
      return r.size() >= sizeof(ControlPacket) && r[1] == uint8_t(ControlType::UserStateUpdate) &&
             GetName(Packet(r).nameB).empty();
    });
  }
  std::optional<scripted::Record> WaitType(ControlType type, std::chrono::milliseconds timeout = 5000ms) {
    return control.WaitReceived(
        [type](const scripted::Record& r) { return r.size() > 1 && r[1] == uint8_t(type); }, timeout);
  }
  CUserListDlg* Dlg() { return frame->UserListView()->Dialog(); }
  CQuickList* List() { return Dlg()->List(); }
  int Row(const std::string& name) {
    const auto rows = frame->Core().State().Members();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].name == name) return static_cast<int>(i);
    return -1;
  }
  uint8_t Byte(const std::string& name, size_t b) { return frame->Core().State().MemberByte(name, b); }
  // A click with the mouse on the cell.
  void Click(const std::string& name, int column) {
    const int row = Row(name);
    ASSERT_GE(row, 0) << name;
    List()->scrollTo(List()->model()->index(row, column));
    const QRect cell = List()->PartRect(row, column, CQuickList::Part::Whole);
    ASSERT_FALSE(cell.isEmpty()) << name << " " << column;
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, cell.center());
  }
  void DoubleClick(const std::string& name) {
    const QRect cell = List()->PartRect(Row(name), 0, CQuickList::Part::Text);
    ASSERT_FALSE(cell.isEmpty());
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, cell.center());
  }
};

TEST_F(MemberPanes, TheListShowsTheMembersTheirImagesAndTheCount) {
  ASSERT_NE(frame->UserListView(), nullptr);
  EXPECT_EQ(frame->Pane(CVideoConferenceMainFrame::kUserInfoPane)->widget(), frame->UserListView());
  EXPECT_EQ(frame->Pane(CVideoConferenceMainFrame::kUserInfoPane)->windowTitle(), "用户信息( 人数:3人)");
  EXPECT_EQ(List()->ItemCount(), 3);
  EXPECT_EQ(List()->GetCellInfo(Row("ann"), 0).text.toStdString(), "ann" + std::string(68, '.'));
  // Role images; a member without camera or microphone shows none there.
  EXPECT_EQ(Dlg()->CellImage(Row("alice"), 0), 0);
  EXPECT_EQ(Dlg()->CellImage(Row("ann"), 1), 0) << "struck microphone";
  EXPECT_EQ(Dlg()->CellImage(Row("ann"), 2), 0);
  EXPECT_EQ(Dlg()->CellImage(Row("bob"), 1), memberlist::kNoImage);
  EXPECT_EQ(Dlg()->CellImage(Row("bob"), 2), memberlist::kNoImage);
  EXPECT_EQ(List()->GetCellInfo(0, 1).textColour, QColor(10, 5, 20));
  // Widths for a 1920 x 1080 screen at 96 DPI.
  EXPECT_EQ(List()->columnWidth(0), 120);
  EXPECT_EQ(List()->columnWidth(1), 18);
  // A departure counts down.
  frame->Core().Dispatcher().ShowUserLoggedOut("bob");
  EXPECT_EQ(frame->Pane(CVideoConferenceMainFrame::kUserInfoPane)->windowTitle(), "用户信息( 人数:2人)");
  EXPECT_EQ(List()->ItemCount(), 2);
  frame->Core().Dispatcher().ShowUserLoggedIn("bob");
  frame->Core().State().SetMemberByte("alice", MemberByte::Role, 1);
  frame->Core().Dispatcher().UpdateUserDeviceState("bob", false, true);
  ExpectGrabbed(frame->UserListView(), "member_list");
}

// The program's images: three per column at the DPI's size; the struck
// and plain images differ, the third of a medium column is empty.
TEST(MemberImages, EachColumnAndIconAtTheScreensDpi) {
  App();
  auto blank = [](const QPixmap& p) {
    const QImage image = p.toImage();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) != 0) return false;
    return true;
  };
  for (const auto& [dpi, side] : std::vector<std::pair<int, int>>{{96, 16}, {120, 20}, {192, 32}, {72, 16}}) {
    for (int column = 0; column < 5; ++column) {
      const std::vector<QPixmap> images = memberimages::ColumnImages(column, dpi);
      ASSERT_EQ(images.size(), 3u);
      for (const QPixmap& p : images) EXPECT_EQ(p.size(), QSize(side, side)) << dpi;
      EXPECT_FALSE(blank(images[0]));
      EXPECT_FALSE(blank(images[1]));
      EXPECT_NE(images[0].toImage(), images[1].toImage()) << column;
      EXPECT_EQ(blank(images[2]), column != 0) << column;
    }
    using memberimages::Icon;
    EXPECT_NE(memberimages::PanelIcon(Icon::Speaker, dpi).toImage(),
              memberimages::PanelIcon(Icon::SpeakerMuted, dpi).toImage());
    EXPECT_EQ(memberimages::PanelIcon(Icon::MicrophoneOff, dpi).size(), QSize(side, side));
  }
}

TEST_F(MemberPanes, EachCellClickSendsItsRecordAndFlipsItsImage) {
  struct Case {
    const char* what;
    bool chairman;
    bool autoSync;
    int column;
    ControlType type;  // what goes out on the control channel
    uint8_t medium, on;
  };
  const std::vector<Case> cases = {
      {"member audio on", false, true, 1, ControlType::MediaSendSwitch, 1, 1},
      {"member audio off", false, true, 1, ControlType::MediaSendSwitch, 1, 0},
      {"member video on", false, true, 2, ControlType::MediaSendSwitch, 2, 1},
      {"member video off", false, true, 2, ControlType::MediaSendSwitch, 2, 0},
      {"member documents on", false, true, 3, ControlType::MediaSendSwitch, 3, 1},
      {"member documents off", false, true, 3, ControlType::MediaSendSwitch, 3, 0},
      {"member screen on", false, true, 4, ControlType::MediaSendSwitch, 4, 1},
      {"member screen off", false, true, 4, ControlType::MediaSendSwitch, 4, 0},
      {"chairman audio on: the room's record", true, true, 1, ControlType::ChairmanVideoSync, 1, 1},
      {"chairman audio off", true, true, 1, ControlType::ChairmanVideoSync, 1, 0},
      {"chairman video room-wide", true, true, 2, ControlType::ChairmanVideoSync, 2, 1},
      {"chairman video off room-wide", true, true, 2, ControlType::ChairmanVideoSync, 2, 0},
      {"chairman video without the sync: as a member", true, false, 2, ControlType::MediaSendSwitch, 2, 1},
      {"chairman video off without the sync", true, false, 2, ControlType::MediaSendSwitch, 2, 0},
      {"chairman screen", true, true, 4, ControlType::ChairmanVideoSync, 4, 1},
      {"chairman screen off", true, true, 4, ControlType::ChairmanVideoSync, 4, 0},
  };
  MeetingState& state = frame->Core().State();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state.SetChairmanFlag(c.chairman);
    state.SetAutoVideoSync(c.autoSync);
    control.Drain();
    ASSERT_NO_FATAL_FAILURE(Click("ann", c.column));
    EXPECT_EQ(Byte("ann", static_cast<size_t>(c.column)), c.on);
    EXPECT_EQ(Dlg()->CellImage(Row("ann"), c.column), c.on) << "the image follows";
    const auto sent = WaitType(c.type);
    ASSERT_TRUE(sent);
    const ControlPacket p = Packet(*sent);
    EXPECT_EQ(GetName(p.nameB), "ann");
    EXPECT_EQ(p.p40, c.medium);
    EXPECT_EQ(p.p41, c.on);
    EXPECT_EQ(p.room, 3);
    const ControlType other = c.type == ControlType::MediaSendSwitch ? ControlType::ChairmanVideoSync
                                                                     : ControlType::MediaSendSwitch;
    EXPECT_FALSE(WaitType(other, 0ms)) << "one kind of record only";
    const bool subscribed = state.IsSubscribed(c.column == 1   ? Subscription::Audio
                                               : c.column == 2 ? Subscription::Video
                                               : c.column == 3 ? Subscription::Share
                                                               : Subscription::Screen,
                                               "ann");
    EXPECT_EQ(subscribed, c.on == 1);
  }
}

TEST_F(MemberPanes, RefusedAndImpossibleClicksSendNothing) {
  MeetingState& state = frame->Core().State();
  // Chairman control: a member gets the box, nothing changes.
  state.SetConferenceMode(1);
  ASSERT_NO_FATAL_FAILURE(Click("ann", 1));
  EXPECT_EQ(prompter.LastText(), memberlist::kChairmanControlText);
  EXPECT_EQ(Byte("ann", 1), 0);
  state.SetConferenceMode(0);
  // bob has neither camera nor microphone; the name column switches nothing.
  const size_t boxes = prompter.ShownBoxes().size();
  ASSERT_NO_FATAL_FAILURE(Click("bob", 1));
  ASSERT_NO_FATAL_FAILURE(Click("bob", 2));
  ASSERT_NO_FATAL_FAILURE(Click("ann", 0));
  EXPECT_EQ(Byte("bob", 1), 0);
  EXPECT_EQ(Byte("bob", 2), 0);
  EXPECT_EQ(prompter.ShownBoxes().size(), boxes);
  // One screen at a time: bob's screen first switches ann's off. The first
  // switch record is ann's screen: the clicks above sent none.
  ASSERT_NO_FATAL_FAILURE(Click("ann", 4));
  const auto first = WaitType(ControlType::MediaSendSwitch);
  ASSERT_TRUE(first);
  EXPECT_EQ(GetName(Packet(*first).nameB), "ann");
  EXPECT_EQ(Packet(*first).p40, 4);
  ASSERT_NO_FATAL_FAILURE(Click("bob", 4));
  const auto off = WaitType(ControlType::MediaSendSwitch);
  const auto on = WaitType(ControlType::MediaSendSwitch);
  ASSERT_TRUE(off && on);
  EXPECT_EQ(GetName(Packet(*off).nameB), "ann");
  EXPECT_EQ(Packet(*off).p41, 0);
  EXPECT_EQ(GetName(Packet(*on).nameB), "bob");
  EXPECT_EQ(Packet(*on).p41, 1);
  EXPECT_EQ(Byte("ann", 4), 0);
  EXPECT_EQ(Dlg()->CellImage(Row("ann"), 4), 0) << "struck screen";
  EXPECT_EQ(state.Subscriptions(Subscription::Screen), std::vector<std::string>{"bob"});
}

TEST_F(MemberPanes, FindThroughTheMenuMarksTheRowUntilTheNextChoice) {
  auto menuChoice = [&](int index) {
    QMenu* menu = Dlg()->OpenContextMenu(QPoint(5, 5));
    ASSERT_TRUE(Pump([&] { return menu->isVisible(); }));
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text(), "查找用户");
    EXPECT_TRUE(menu->actions()[1]->isSeparator());
    EXPECT_EQ(menu->actions()[2]->text(), "取消");
    if (index < 0) {
      menu->close();
    } else {
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions()[index]).center());
    }
  };
  auto find = [&](const QString& text, bool ok = true) {
    ASSERT_NO_FATAL_FAILURE(menuChoice(0));
    CInputUserNameDlg* dialog = nullptr;
    ASSERT_TRUE(
        Pump([&] { return (dialog = frame->findChild<CInputUserNameDlg*>("344")) && dialog->isVisible(); }));
    EXPECT_EQ(dialog->windowTitle(), "查找用户");
    dialog->Edit()->setText(text);
    if (text == "bob") {
      ExpectGrabbed(dialog, "find_user_dialog");
    }
    QTest::mouseClick(dialog->findChild<QPushButton*>(ok ? "1" : "2"), Qt::LeftButton);
    ASSERT_TRUE(Pump([&] { return !frame->findChild<CInputUserNameDlg*>("344"); }));
  };
  const QColor highlight = Dlg()->palette().color(QPalette::Highlight);
  ASSERT_NO_FATAL_FAILURE(find("  ANN \t"));
  EXPECT_EQ(Dlg()->FoundRow(), Row("ann")) << "blanks and letter case do not count";
  EXPECT_EQ(List()->GetCellInfo(Row("ann"), 0).backgroundColour, highlight);
  EXPECT_NE(List()->GetCellInfo(Row("bob"), 0).backgroundColour, highlight);
  ExpectGrabbed(frame->UserListView(), "member_list_found");
  // A menu closed without a choice, or "取消", clears it.
  ASSERT_NO_FATAL_FAILURE(menuChoice(-1));
  ASSERT_TRUE(Pump([&] { return Dlg()->FoundRow() == -1; }));
  ASSERT_NO_FATAL_FAILURE(find("bob"));
  EXPECT_EQ(Dlg()->FoundRow(), Row("bob"));
  ASSERT_NO_FATAL_FAILURE(menuChoice(2));
  ASSERT_TRUE(Pump([&] { return Dlg()->FoundRow() == -1; }));
  // Not found: the box, and no row.
  ASSERT_NO_FATAL_FAILURE(find("bob"));
  ASSERT_NO_FATAL_FAILURE(find("zed"));
  EXPECT_EQ(prompter.LastText(), CUserListDlg::kNotFound);
  EXPECT_EQ(Dlg()->FoundRow(), -1);
  // Blank text or a cancelled dialog clear it too.
  ASSERT_NO_FATAL_FAILURE(find("ann"));
  ASSERT_NO_FATAL_FAILURE(find("   "));
  EXPECT_EQ(Dlg()->FoundRow(), -1);
  ASSERT_NO_FATAL_FAILURE(find("ann"));
  ASSERT_NO_FATAL_FAILURE(find("ann", false));
  EXPECT_EQ(Dlg()->FoundRow(), -1);
}

TEST_F(MemberPanes, ADoubleClickMakesAnotherMemberTheChatRecipient) {
  QComboBox* target = frame->TextDialog()->Target();
  const QString before = target->currentText();
  ASSERT_NO_FATAL_FAILURE(DoubleClick("alice"));
  EXPECT_EQ(target->currentText(), before) << "the own row changes nothing";
  ASSERT_NO_FATAL_FAILURE(DoubleClick("ann"));
  EXPECT_EQ(target->currentText(), "ann");
  EXPECT_FALSE(List()->Editor()) << "no cell is edited";
  // Escape stays in the list: the window's own Escape command does not run.
  bool escaped = false;
  frame->SetCommandHandler(8888, [&] { escaped = true; });
  QApplication::setActiveWindow(frame.get());
  ASSERT_TRUE(Pump([&] { return frame->isActiveWindow(); }));
  List()->setFocus();
  QTest::keyClick(List(), Qt::Key_Escape);
  EXPECT_FALSE(escaped);
  EXPECT_TRUE(frame->UserListView()->isVisible());
  QTest::keyClick(frame->TextDialog()->Target(), Qt::Key_Escape);
  EXPECT_TRUE(escaped) << "elsewhere it does";
}

TEST_F(MemberPanes, ThePanelsLayoutButtonsAndMeters) {
  CUserControlDlg* dlg = frame->UserControlView()->Dialog();
  EXPECT_EQ(frame->Pane(CVideoConferenceMainFrame::kUserControlPane)->widget(), frame->UserControlView());
  const std::vector<std::pair<int, const char*>> texts = {{1079, "申请发言"}, {1070, "窗口布局"},
                                                          {1033, "视频设置"}, {1055, "音频设置"},
                                                          {1080, "文件共享"}, {1073, "云台控制"}};
  for (const auto& [id, text] : texts) EXPECT_EQ(dlg->Button(id)->text(), text) << id;
  // 300 x 150: rows of a = 50, icons of 16.
  frame->UserControlView()->resize(300, 150);
  ASSERT_EQ(dlg->size(), QSize(300, 150));
  const std::vector<std::pair<const char*, QRect>> layout = {
      {"1079", {0, 0, 100, 50}},  {"1055", {100, 0, 100, 50}},  {"1070", {200, 0, 100, 50}},
      {"1080", {0, 50, 100, 50}}, {"1033", {100, 50, 100, 50}}, {"1073", {200, 50, 100, 50}},
      {"1085", {0, 100, 16, 16}}, {"1084", {16, 100, 142, 27}}, {"1197", {158, 103, 140, 17}},
      {"1086", {0, 125, 16, 16}}, {"1082", {16, 125, 142, 27}}, {"1135", {158, 128, 140, 17}},
  };
  for (const auto& [name, rect] : layout) EXPECT_EQ(dlg->findChild<QWidget*>(name)->geometry(), rect) << name;
  EXPECT_EQ(dlg->SpeakerMeter()->maximum(), 32767);
  EXPECT_EQ(dlg->SpeakerMeter()->minimum(), 30);
  EXPECT_EQ(dlg->MicrophoneMeter()->maximum(), 10922);
  EXPECT_EQ(dlg->SpeakerSlider()->maximum(), 0xFFFE);
  EXPECT_EQ(dlg->SpeakerSlider()->tickInterval(), 13106);
  // The level messages move the meters.
  window.Post(wm::kSpeakerLevel, 5000, 0);
  window.Post(wm::kMicrophoneLevel, 2000, 0);
  ASSERT_TRUE(Pump([&] { return dlg->MicrophoneMeter()->value() == 2000; }));
  EXPECT_EQ(dlg->SpeakerMeter()->value(), 5000);
  // The speaking code's caption.
  frame->SetSpeaking(true);
  EXPECT_EQ(dlg->Button(1079)->text(), "取消发言");
  frame->SetSpeaking(false);
  EXPECT_EQ(dlg->Button(1079)->text(), "申请发言");
  frame->UserControlView()->resize(360, 160);
  ExpectGrabbed(frame->UserControlView(), "own_media_panel");
}

TEST_F(MemberPanes, TheSpeakButtonAsksTheChairmanForAudioAndVideo) {
  frame->Core().State().SetMemberByte("ann", MemberByte::Role, 1);
  frame->Core().State().SetConferenceMode(1);
  prompter.QueueAnswer(true);
  QTest::mouseClick(frame->UserControlView()->Dialog()->Button(1079), Qt::LeftButton);
  // The media are chosen first; audio and video are offered.
  CSelShareTypeDlg* choice = nullptr;
  ASSERT_TRUE(Pump([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<CSelShareTypeDlg*>(w); d && d->isVisible()) choice = d;
    return choice != nullptr;
  }));
  choice->accept();
  const auto request = WaitType(ControlType::SpeakRequest);
  ASSERT_TRUE(request) << "the button asked nothing";
  EXPECT_EQ(GetName(Packet(*request).nameA), "ann");
  EXPECT_EQ(GetName(Packet(*request).nameB), "alice");
  EXPECT_EQ(frame->Core().State().SpeakMedia(), (std::array<bool, 4>{true, true, false, false}));
}

TEST_F(MemberPanes, TheMicrophoneIconTellsTheRoomAndStopsTheMeter) {
  CUserControlDlg* dlg = frame->UserControlView()->Dialog();
  std::vector<bool> restarts;
  frame->SetMicrophoneRestart([&](bool on) { restarts.push_back(on); });
  EXPECT_EQ(dlg->MicrophoneIcon(), 194);
  ASSERT_EQ(Byte("alice", MemberByte::MicrophoneOk), 1);
  window.Post(wm::kMicrophoneLevel, 4000, 0);
  ASSERT_TRUE(Pump([&] { return dlg->MicrophoneMeter()->value() == 4000; }));
  QTest::mouseClick(dlg->findChild<QLabel*>("1086"), Qt::LeftButton);
  EXPECT_EQ(dlg->MicrophoneIcon(), 195);
  EXPECT_TRUE(frame->MicrophoneForbidden());
  EXPECT_EQ(dlg->MicrophoneMeter()->value(), dlg->MicrophoneMeter()->minimum());
  const auto off = WaitOwnState();
  ASSERT_TRUE(off);
  EXPECT_EQ(GetName(Packet(*off).nameA), "alice");
  EXPECT_EQ(Packet(*off).p40, 0) << "no microphone";
  EXPECT_EQ(Byte("alice", MemberByte::MicrophoneOk), 0);
  EXPECT_EQ(Dlg()->CellImage(Row("alice"), 1), memberlist::kNoImage);
  // While off, the microphone's levels leave the meter; the speaker's do not.
  window.Post(wm::kMicrophoneLevel, 3000, 0);
  window.Post(wm::kSpeakerLevel, 6000, 0);
  ASSERT_TRUE(Pump([&] { return dlg->SpeakerMeter()->value() == 6000; }));
  EXPECT_EQ(dlg->MicrophoneMeter()->value(), dlg->MicrophoneMeter()->minimum());
  QTest::mouseClick(dlg->findChild<QLabel*>("1086"), Qt::LeftButton);
  EXPECT_EQ(dlg->MicrophoneIcon(), 194);
  EXPECT_FALSE(frame->MicrophoneForbidden());
  const auto on = WaitOwnState();
  ASSERT_TRUE(on);
  EXPECT_EQ(Packet(*on).p40, 1);
  EXPECT_EQ(restarts, (std::vector<bool>{false, true}));
  // The settings' reset shows it off again when the right is withdrawn.
  dlg->ResetMicrophoneButton(false);
  EXPECT_EQ(dlg->MicrophoneIcon(), 194);
  dlg->ResetMicrophoneButton(true);
  EXPECT_EQ(dlg->MicrophoneIcon(), 195);
}

TEST_F(MemberPanes, PtzWithoutADeviceTellsOncePerSecondOnTheInjectedClock) {
  std::chrono::milliseconds now{10'000};
  frame->SetPtzClock([&] { return now; });
  auto lines = [&] {
    QApplication::processEvents();
    const QString shown = frame->TextDialog()->Display()->toPlainText();
    return shown.count(QString::fromUtf8(ptz::kNotConnected));
  };
  frame->OnPtzButton(1079, true);
  frame->OnPtzButton(1079, false);
  ASSERT_TRUE(Pump([&] { return lines() == 1; }));
  now += 1001ms;
  frame->OnPtzButton(1080, true);
  // The remote record (type 25) arrives at the same camera.
  ControlPacket remote(ControlType::RemotePtzControl);
  SetName(remote.nameB, "alice");
  remote.p43 = 12;
  remote.room = 3;
  frame->Core().OnControlPacket(reinterpret_cast<const uint8_t*>(&remote), sizeof remote);
  ASSERT_TRUE(Pump([&] { return lines() == 3; }));
}

TEST_F(MemberPanes, PtzPathsDriveTheSerialHeadOpenedWithTheDevices) {
  testsupport::PseudoTerminal pty;
  ASSERT_FALSE(pty.slave.empty());
  ::setenv("TANDORA_SERIAL_PORTS", (":" + pty.slave).c_str(), 1);  // COM2
  settings->SetComPort(2);
  settings->SetComBit(9600);
  settings->SetPtzProtocol(0);
  frame->OnStartDevices();
  ::unsetenv("TANDORA_SERIAL_PORTS");
  frame->OnPtzButton(1079, true);
  frame->OnPtzButton(1079, false);
  // The remote record: go to preset 4, the port as the camera's address.
  ControlPacket remote(ControlType::RemotePtzControl);
  remote.p43 = 13;
  remote.p41 = 1;
  remote.p40 = 4;
  remote.room = 3;
  SetName(remote.nameB, "alice");
  frame->Core().OnControlPacket(reinterpret_cast<const uint8_t*>(&remote), sizeof remote);
  const std::vector<uint8_t> frames = {0xFF, 0x02, 0x00, 0x08, 0x0A, 0x0A, 0x1E, 0xFF, 0x02, 0x00, 0x00,
                                       0x00, 0x00, 0x02, 0xFF, 0x02, 0x00, 0x07, 0x00, 0x04, 0x0D};
  EXPECT_EQ(pty.Read(frames.size()), frames);
  QApplication::processEvents();
  EXPECT_FALSE(frame->TextDialog()->Display()->toPlainText().contains(QString::fromUtf8(ptz::kNotConnected)));
}

TEST_F(MemberPanes, PtzControlOpensOnTheOwnHeadOrOnTheMemberAVideoWindowShows) {
  // The panel's button: the own head, the members shown listed before it.
  MeetingState& state = frame->Core().State();
  state.BindVideoWindow(1, {"bob", true, false});
  QTest::mouseClick(frame->UserControlView()->Dialog()->Button(1073), Qt::LeftButton);
  auto* dialog = frame->findChild<CRemoteCameraControlDlg*>("ptzControl");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->Target(), CRemoteCameraControlDlg::kLocal);
  ASSERT_EQ(dialog->m_target->count(), 2);
  EXPECT_EQ(dialog->m_target->itemText(0), "bob");
  // The video window's menu command: the same dialog on its member; a
  // member's press goes nowhere (the chairman's right).
  frame->VideoWindowCommand(1, "远程云台控制");
  EXPECT_EQ(frame->findChild<CRemoteCameraControlDlg*>("ptzControl"), dialog);
  EXPECT_EQ(dialog->Target(), "bob");
  control.Drain();
  QTest::mouseClick(dialog->findChild<QPushButton*>("1079"), Qt::LeftButton);
  EXPECT_TRUE(Pump([&] { return prompter.LastText() == "只有主席才能控制远程云台"; }));
  EXPECT_FALSE(WaitType(ControlType::RemotePtzControl, 300ms)) << "nothing sent";
}

TEST_F(MemberPanes, CameraMenuCommandsOpenTheirDialogs) {
  // "云台控制设置" and "监控摄像机设置".
  for (auto [command, name] : {std::pair{32934, "ptzSettings"}, std::pair{33108, "onvif"}}) {
    ASSERT_TRUE(frame->RunCommand(command)) << command;
    QWidget* dialog = nullptr;
    ASSERT_TRUE(Pump([&] {
      dialog = frame->findChild<QWidget*>(name);
      return dialog && dialog->isVisible();
    })) << name;
    dialog->close();
  }
}

}  // namespace
