// The network camera's dialog on Qt's offscreen platform, driven with the
// mouse over a camera stand-in: what it shows from the settings, the
// history and a running camera; the boxes of an empty or an already open
// address; opening into the history; closing; the sound's switch at each
// click; and what "确定" keeps.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client/media/ui/COnvifDlg.h"
#include "client/settings/AddressHistory.h"
#include "client/settings/CClientSettings.h"
#include "support/BuildPath.h"
#include "support/OffscreenApp.h"
#include "support/TestSupport.h"
#include "ui/ScriptedPrompter.h"

namespace {

struct IpCameraDialog : testing::Test {
  IpCameraDialog()
      : settings((dir / "Client.ini").string(),
                 std::make_unique<secret::DataProtection>("TandoraTest", (dir / "key").string(), false)),
        history(dir.path().string()) {
    testsupport::App();
  }
  COnvifDlg::Hooks Hooks() {
    COnvifDlg::Hooks h;
    h.cameraAddress = [this] { return running; };
    h.open = [this](const std::string& a) {
      calls.push_back("open " + a);
      running = a;
    };
    h.close = [this] {
      calls.push_back("close");
      running.reset();
    };
    h.useCameraAudio = [this](bool on, bool clicked) {
      calls.push_back(std::string("audio ") + (on ? "on" : "off") + (clicked ? " clicked" : ""));
    };
    return h;
  }
  QPushButton* Button(QWidget& d, int id) { return d.findChild<QPushButton*>(QString::number(id)); }

  testsupport::TempDir dir;
  CClientSettings settings;
  CRtspAddressHistory history;
  ui::ScriptedPrompter prompter;
  std::optional<std::string> running;
  std::vector<std::string> calls;
};

TEST_F(IpCameraDialog, ShowsTheSavedAddressTheHistoryAndTheHiddenServiceControls) {
  history.EnsureFile();
  history.Load();
  history.Add("rtsp://10.0.0.9/b");
  history.Load();
  history.Add("rtsp://10.0.0.8/a");
  settings.SetRtsp("rtsp://10.0.0.7/saved");
  settings.SetIsSaveOnvif(1);
  settings.SetIsAudioOnvif(1);
  COnvifDlg dlg(settings, history, prompter, Hooks());
  dlg.show();
  EXPECT_EQ(dlg.m_address->currentText(), "rtsp://10.0.0.7/saved");
  ASSERT_EQ(dlg.m_address->count(), 2);
  EXPECT_EQ(dlg.m_address->itemText(0), "rtsp://10.0.0.8/a");
  EXPECT_TRUE(dlg.m_saveConnect->isChecked());
  EXPECT_TRUE(dlg.m_cameraAudio->isChecked());
  EXPECT_EQ(calls, std::vector<std::string>{"audio on"});
  EXPECT_FALSE(dlg.m_service->isVisible());
  EXPECT_FALSE(dlg.m_query->isVisible());
  EXPECT_TRUE(dlg.m_open->isVisible());
  std::filesystem::create_directories(ARTIFACT_DIR);
  EXPECT_TRUE(dlg.grab().save(QString(ARTIFACT_DIR) + "/316-network-camera.png"));

  // A running camera's address is shown in place of the saved one.
  running = "rtsp://10.0.0.5/live";
  COnvifDlg again(settings, history, prompter, Hooks());
  EXPECT_EQ(again.m_address->currentText(), "rtsp://10.0.0.5/live");
}

TEST_F(IpCameraDialog, OpensClosesAndKeepsWhatOkSays) {
  COnvifDlg dlg(settings, history, prompter, Hooks());
  calls.clear();
  QTest::mouseClick(Button(dlg, 1241), Qt::LeftButton);
  EXPECT_EQ(prompter.LastText(), COnvifDlg::kEmptyAddress);
  EXPECT_TRUE(calls.empty());

  dlg.m_address->setEditText("rtsp://u:p@127.0.0.1:8554/h264");
  QTest::mouseClick(Button(dlg, 1241), Qt::LeftButton);
  QTest::mouseClick(Button(dlg, 1241), Qt::LeftButton);
  EXPECT_EQ(prompter.LastText(), COnvifDlg::kSameAddress);
  EXPECT_EQ(calls, std::vector<std::string>{"open rtsp://u:p@127.0.0.1:8554/h264"});
  EXPECT_EQ(history.Load(), std::set<std::string>{"rtsp://u:p@127.0.0.1:8554/h264"}) << "kept as typed";

  dlg.m_address->setEditText("rtsp://127.0.0.1:8554/hevc");
  QTest::mouseClick(Button(dlg, 1241), Qt::LeftButton);
  QTest::mouseClick(Button(dlg, 1026), Qt::LeftButton);
  QTest::mouseClick(Button(dlg, 1026), Qt::LeftButton);  // none left: nothing
  QTest::mouseClick(dlg.m_cameraAudio, Qt::LeftButton);
  EXPECT_EQ(calls,
            (std::vector<std::string>{"open rtsp://u:p@127.0.0.1:8554/h264",
                                      "open rtsp://127.0.0.1:8554/hevc", "close", "audio on clicked"}));
  EXPECT_EQ(settings.GetIsAudioOnvif(), 1);

  QTest::mouseClick(dlg.m_saveConnect, Qt::LeftButton);
  QTest::mouseClick(Button(dlg, 1), Qt::LeftButton);
  EXPECT_EQ(settings.GetIsSaveOnvif(), 1);
  EXPECT_EQ(settings.GetRtsp(), "rtsp://127.0.0.1:8554/hevc");

  COnvifDlg unsaved(settings, history, prompter, Hooks());
  EXPECT_TRUE(unsaved.m_saveConnect->isChecked());
  QTest::mouseClick(unsaved.m_saveConnect, Qt::LeftButton);
  QTest::mouseClick(Button(unsaved, 1), Qt::LeftButton);
  EXPECT_EQ(settings.GetIsSaveOnvif(), 0);
  EXPECT_EQ(settings.GetRtsp(), "");
}

}  // namespace
