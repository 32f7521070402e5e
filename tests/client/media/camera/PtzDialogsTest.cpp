// The camera head's settings and control dialogs on Qt's offscreen
// platform, driven with the mouse: the settings' selections and what "确定"
// writes and re-opens (a VISCA head powered on at the new open), the held
// buttons reaching the own head over a pseudo-terminal, and the commands
// for another member's head.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "client/media/camera/CPelcod.h"
#include "client/media/ui/CCameraSettingDlg.h"
#include "client/media/ui/CRemoteCameraControlDlg.h"
#include "client/protocol/PtzControl.h"
#include "client/settings/CClientSettings.h"
#include "support/BuildPath.h"
#include "support/OffscreenApp.h"
#include "support/PseudoTerminal.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Shoot(QWidget& w, const char* file) {
  std::filesystem::create_directories(ARTIFACT_DIR);
  w.adjustSize();
  EXPECT_TRUE(w.grab().save(QString::fromStdString((std::filesystem::path(ARTIFACT_DIR) / file).string())));
}

QPushButton* Button(QWidget& dialog, int id) {
  auto* b = dialog.findChild<QPushButton*>(QString::number(id));
  EXPECT_NE(b, nullptr) << id;
  return b;
}

struct PtzDeviceDialogs : testing::Test {
  PtzDeviceDialogs()
      : settings((dir / "Client.ini").string(),
                 std::make_unique<secret::DataProtection>("TandoraTest", (dir / "key").string(), false)),
        head([this] { return settings.GetPtzProtocol(); }),
        control([this](const std::string& text) { notices.push_back(text); }) {
    testsupport::App();
  }
  void SetUp() override {
    ASSERT_FALSE(pty.slave.empty());
    ::setenv("TANDORA_SERIAL_PORTS", pty.slave.c_str(), 1);
  }
  void TearDown() override { ::unsetenv("TANDORA_SERIAL_PORTS"); }
  // What the window does at "确定": the head's port opened again.
  void Reopen() {
    head.Close();
    head.Open(settings.GetComPort(), settings.GetComBit());
    control.SetComPort(settings.GetComPort());
    control.SetDevice(&head);
  }

  testsupport::TempDir dir;
  CClientSettings settings;
  testsupport::PseudoTerminal pty;
  CPelcod head;
  ptz::Control control;
  std::vector<std::string> notices;
};

TEST_F(PtzDeviceDialogs, SettingsShowTheIniAndOkWritesThemAndReopensThePort) {
  struct Case {
    int port, baud, protocol;
    QString portShown, baudShown;
    int protocolShown;
  };
  const Case cases[] = {{3, 9600, 0, "COM3", "9600", 0},
                        {7, 19200, 2, "COM1", "19200", 1},  // beyond COM4: the first entry
                        {2, 1234, 1, "COM2", "", 1}};       // no rate begins so: none chosen
  for (const Case& c : cases) {
    settings.SetComPort(c.port);
    settings.SetComBit(c.baud);
    settings.SetPtzProtocol(c.protocol);
    CCameraSettingDlg dlg(settings, {});
    EXPECT_EQ(dlg.m_port->currentText(), c.portShown) << c.port;
    EXPECT_EQ(dlg.m_baud->currentText(), c.baudShown) << c.baud;
    EXPECT_EQ(dlg.m_protocol->currentIndex(), c.protocolShown) << c.protocol;
  }

  settings.SetComPort(4);
  settings.SetComBit(2400);
  settings.SetPtzProtocol(0);
  int reopened = 0;
  CCameraSettingDlg dlg(settings, [&] {
    ++reopened;
    Reopen();
  });
  dlg.show();
  Shoot(dlg, "205-ptz-settings.png");
  dlg.m_port->setCurrentIndex(0);
  dlg.m_baud->setCurrentIndex(3);
  dlg.m_protocol->setCurrentIndex(1);
  QTest::mouseClick(Button(dlg, 1), Qt::LeftButton);
  EXPECT_EQ(reopened, 1);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(settings.GetComPort(), 1);
  EXPECT_EQ(settings.GetComBit(), 9600);
  EXPECT_EQ(settings.GetPtzProtocol(), 1);
  EXPECT_EQ(pty.Read(6), (Bytes{0x81, 0x01, 0x04, 0x00, 0x02, 0xFF})) << "the VISCA head powered on";

  // A rate that is no number is kept as 0, and the port does not open at it.
  CCameraSettingDlg typed(settings, [&] { Reopen(); });
  typed.m_baud->setEditText("fast");
  QTest::mouseClick(Button(typed, 1), Qt::LeftButton);
  EXPECT_EQ(settings.GetComBit(), 0);
  EXPECT_FALSE(head.IsOpen());
  // "取消" writes nothing.
  CCameraSettingDlg cancelled(settings, [&] { ++reopened; });
  cancelled.m_port->setCurrentIndex(2);
  QTest::mouseClick(Button(cancelled, 2), Qt::LeftButton);
  EXPECT_EQ(settings.GetComPort(), 1);
  EXPECT_EQ(reopened, 1);
}

TEST_F(PtzDeviceDialogs, HeldButtonsDriveTheOwnHeadAndPresetsCountFromZero) {
  settings.SetComPort(1);
  settings.SetComBit(9600);
  settings.SetPtzProtocol(0);
  Reopen();
  std::vector<std::string> remote;
  CRemoteCameraControlDlg::Hooks hooks;
  hooks.ownButton = [this](int id, bool pressed) { control.OnButton(id, pressed); };
  hooks.ownCommand = [this](int code, int start, int value) { control.Execute(code, start, value); };
  hooks.remote = [&](const std::string& who, int code, int start) {
    remote.push_back(who + " " + std::to_string(code) + " " + std::to_string(start));
  };
  hooks.remotePreset = [&](const std::string& who, int code, int start, int preset) {
    remote.push_back(who + " " + std::to_string(code) + " " + std::to_string(start) + " " +
                     std::to_string(preset));
  };
  CRemoteCameraControlDlg dlg(std::move(hooks));
  dlg.SetTargets({"bob", "carol"}, CRemoteCameraControlDlg::kLocal);
  dlg.show();
  Shoot(dlg, "212-ptz-control.png");
  ASSERT_EQ(dlg.m_target->count(), 3);
  EXPECT_EQ(dlg.m_target->itemText(2), CRemoteCameraControlDlg::kLocal);
  EXPECT_EQ(dlg.m_goPreset->count(), 62);
  EXPECT_EQ(dlg.m_goPreset->itemText(1), "10") << "the entries are in text order";
  EXPECT_EQ(dlg.m_setPreset->currentText(), "1");

  // "上" held and let go; "自动" pressed, released and so clicked: its press
  // and release, then its toggle (start); the preset "1" is the head's 0.
  QTest::mouseClick(Button(dlg, 1079), Qt::LeftButton);
  QTest::mouseClick(Button(dlg, 1114), Qt::LeftButton);
  QTest::mouseClick(Button(dlg, 1246), Qt::LeftButton);
  dlg.m_setPreset->setCurrentText("62");
  QTest::mouseClick(Button(dlg, 1247), Qt::LeftButton);
  const Bytes own = {0xFF, 0x01, 0x00, 0x08, 0x0A, 0x0A, 0x1D,   // tilt up
                     0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01,   // stop
                     0xFF, 0x01, 0x00, 0x03, 0x00, 0x01, 0x05,   // auto on press
                     0xFF, 0x01, 0x00, 0x03, 0x00, 0x02, 0x06,   // and off on release
                     0xFF, 0x01, 0x00, 0x03, 0x00, 0x01, 0x05,   // the click's toggle: on
                     0xFF, 0x01, 0x00, 0x07, 0x00, 0x00, 0x08,   // go to preset 0
                     0xFF, 0x01, 0x00, 0x03, 0x00, 0x3D, 0x41};  // store preset 61
  EXPECT_EQ(pty.Read(own.size()), own);
  EXPECT_TRUE(dlg.AutoOn());
  EXPECT_TRUE(remote.empty());

  // Another member: the same codes through the room, "自动" by its click
  // alone (now the stop, the toggle being on).
  dlg.SetTargets({"bob", "carol"}, "carol");
  QTest::mouseClick(Button(dlg, 1080), Qt::LeftButton);
  QTest::mouseClick(Button(dlg, 1028), Qt::LeftButton);
  QTest::mouseClick(Button(dlg, 1114), Qt::LeftButton);
  dlg.m_goPreset->setCurrentText("5");
  QTest::mouseClick(Button(dlg, 1246), Qt::LeftButton);
  QTest::mouseClick(Button(dlg, 1248), Qt::LeftButton);
  dlg.m_goPreset->setCurrentText("x");  // no preset number: nothing
  QTest::mouseClick(Button(dlg, 1246), Qt::LeftButton);
  EXPECT_EQ(remote, (std::vector<std::string>{"carol 2 1", "carol 2 0", "carol 9 1", "carol 9 0", "carol 5 0",
                                              "carol 13 1 4", "carol 15 1"}));
  EXPECT_TRUE(notices.empty());
}

TEST_F(PtzDeviceDialogs, ClosedPortTellsOnceForAPressAndRelease) {
  settings.SetComPort(1);
  settings.SetComBit(4321);  // not a rate: the port stays closed
  Reopen();
  ASSERT_FALSE(head.IsOpen());
  CRemoteCameraControlDlg::Hooks hooks;
  hooks.ownButton = [this](int id, bool pressed) { control.OnButton(id, pressed); };
  CRemoteCameraControlDlg dlg(std::move(hooks));
  dlg.SetTargets({}, "nobody");
  EXPECT_EQ(dlg.Target(), CRemoteCameraControlDlg::kLocal) << "an unknown member: the own head";
  QTest::mouseClick(Button(dlg, 1113), Qt::LeftButton);
  EXPECT_EQ(notices, std::vector<std::string>{ptz::kNotConnected});
}

}  // namespace
