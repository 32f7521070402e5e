// The network camera's dialog on Qt's offscreen platform, driven with the
// mouse over a camera stand-in: what it shows from the settings, the
// history and a running camera; the boxes of an empty or an already open
// address; opening into the history; closing; the sound's switch at each
// click; and what "确定" keeps. The ONVIF query against the tests' stand-in
// camera (in the test's own network namespace): the box filled with the
// addresses found, the account kept with its password protected and never
// in an address that is shown or kept, and the boxes of an empty service
// address and of a query that finds nothing.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "LoopbackPort.h"
#include "client/media/camera/OnvifQueryThread.h"
#include "client/media/ui/COnvifDlg.h"
#include "client/settings/AddressHistory.h"
#include "client/settings/CClientSettings.h"
#include "support/BuildPath.h"
#include "support/OffscreenApp.h"
#include "support/TestSupport.h"
#include "ui/ScriptedPrompter.h"

extern char** environ;

namespace {

using cameratest::Connects;

using namespace std::chrono_literals;

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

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
    // As the program asks: on a thread of the query's own with the kept
    // account, the answer on the window thread, the camera's list growing.
    h.query = [this](const std::string& address,
                     std::function<void(std::optional<std::vector<std::string>>)> done) {
      calls.push_back("query " + address);
      onvif.Start(address, {settings.GetOnvifUser(), settings.GetOnvifPassword()},
                  [this, done](std::optional<std::vector<std::string>> found) {
                    QMetaObject::invokeMethod(qApp, [this, done, found] {
                      if (!found) return done(std::nullopt);
                      cameraFound.insert(cameraFound.end(), found->begin(), found->end());
                      done(cameraFound);
                    });
                  });
    };
    h.queryFailed = [this] { calls.push_back("query failed"); };
    return h;
  }
  QPushButton* Button(QWidget& d, int id) { return d.findChild<QPushButton*>(QString::number(id)); }

  testsupport::TempDir dir;
  CClientSettings settings;
  CRtspAddressHistory history;
  ui::ScriptedPrompter prompter;
  std::optional<std::string> running;
  std::vector<std::string> calls;
  std::vector<std::string> cameraFound;
  OnvifQueryThread onvif;
};

TEST_F(IpCameraDialog, ShowsTheSavedAddressTheHistoryAndTheAccount) {
  history.EnsureFile();
  history.Load();
  history.Add("rtsp://10.0.0.9/b");
  history.Load();
  history.Add("rtsp://10.0.0.8/a");
  settings.SetRtsp("rtsp://10.0.0.7/saved");
  settings.SetIsSaveOnvif(1);
  settings.SetIsAudioOnvif(1);
  settings.SetOnvifUser("admin");
  settings.SetOnvifPassword("12345");
  COnvifDlg dlg(settings, history, prompter, Hooks());
  dlg.show();
  EXPECT_EQ(dlg.m_address->currentText(), "rtsp://10.0.0.7/saved");
  ASSERT_EQ(dlg.m_address->count(), 2);
  EXPECT_EQ(dlg.m_address->itemText(0), "rtsp://10.0.0.8/a");
  EXPECT_TRUE(dlg.m_saveConnect->isChecked());
  EXPECT_TRUE(dlg.m_cameraAudio->isChecked());
  EXPECT_EQ(calls, std::vector<std::string>{"audio on"});
  EXPECT_TRUE(dlg.m_service->isVisible());
  EXPECT_TRUE(dlg.m_query->isVisible());
  EXPECT_TRUE(dlg.m_open->isVisible());
  EXPECT_EQ(dlg.m_user->text(), "admin");
  EXPECT_EQ(dlg.m_password->text(), "12345");
  EXPECT_EQ(dlg.m_password->echoMode(), QLineEdit::Password);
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

// The stand-in camera for the query tests, in the test's own network
// namespace: the device service on kDevicePort, the media on the next.
class IpCameraQuery : public IpCameraDialog {
 protected:
  static constexpr int kDevicePort = 8080;
  static void SetUpTestSuite() {
    if (!testsupport::enterOwnNetworkNamespace()) return;
    std::vector<std::string> args = {
        ONVIF_STAND_IN,    std::to_string(kDevicePort), "admin", "p@ss w", "rtsp://127.0.0.1:8554/h264",
        "127.0.0.1/plain", "rtsp://127.0.0.1:8554/hevc"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0) standIn().Adopt(pid);
    s_ready = testsupport::waitUntil([] { return Connects(kDevicePort) && Connects(kDevicePort + 1); }, 10s);
  }
  static void TearDownTestSuite() { standIn().Kill(); }
  void SetUp() override {
    if (!s_ready) GTEST_SKIP() << "no network namespace of the test's own, or the stand-in did not start";
  }
  static testsupport::ChildProcess& standIn() {
    static testsupport::ChildProcess child;
    return child;
  }
  // Types the account and the address, clicks 1240 and waits for the answer.
  void Query(COnvifDlg& dlg, const std::string& user, const std::string& password) {
    dlg.m_service->setText(QString("http://127.0.0.1:%1/onvif/device_service").arg(kDevicePort));
    dlg.m_user->setText(QString::fromStdString(user));
    dlg.m_password->setText(QString::fromStdString(password));
    QTest::mouseClick(dlg.m_query, Qt::LeftButton);
    EXPECT_FALSE(dlg.m_query->isEnabled()) << "one query at a time";
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.m_query->isEnabled(); }, 30000));
  }
  static inline bool s_ready = false;
};

TEST_F(IpCameraQuery, FillsTheBoxWithTheAddressesFoundAndKeepsThePasswordProtected) {
  history.EnsureFile();
  history.Add("rtsp://10.0.0.9/old");
  COnvifDlg dlg(settings, history, prompter, Hooks());
  dlg.show();
  calls.clear();
  // The empty service address is refused before anything is asked.
  QTest::mouseClick(dlg.m_query, Qt::LeftButton);
  EXPECT_EQ(prompter.LastText(), COnvifDlg::kEmptyService);
  EXPECT_TRUE(calls.empty());

  Query(dlg, "admin", "p@ss w");
  ASSERT_EQ(dlg.m_address->count(), 2) << "the profile without an address leaves no line";
  EXPECT_EQ(dlg.m_address->itemText(0), "rtsp://admin@127.0.0.1:8554/h264");
  EXPECT_EQ(dlg.m_address->itemText(1), "rtsp://admin@127.0.0.1:8554/hevc");
  EXPECT_EQ(dlg.m_address->currentIndex(), 0);
  EXPECT_EQ(dlg.m_address->currentText(), "rtsp://admin@127.0.0.1:8554/h264");
  EXPECT_EQ(prompter.Count(ui::ScriptedPrompter::Shown::Info), 1u) << "no box for a query that found";
  // The camera's own list holds what it opens with.
  ASSERT_EQ(cameraFound.size(), 3u);
  EXPECT_EQ(cameraFound[0], "rtsp://admin:p%40ss%20w@127.0.0.1:8554/h264");
  EXPECT_EQ(cameraFound[1], "");
  std::filesystem::create_directories(ARTIFACT_DIR);
  EXPECT_TRUE(dlg.grab().save(QString(ARTIFACT_DIR) + "/316-network-camera-query.png"));

  // The account is kept; the password only in its protected form.
  EXPECT_EQ(settings.GetOnvifUser(), "admin");
  EXPECT_EQ(settings.GetOnvifPassword(), "p@ss w");
  // Opened and saved: the address without the password, in the history
  // and in the settings alike.
  QTest::mouseClick(Button(dlg, 1241), Qt::LeftButton);
  EXPECT_EQ(calls.back(), "open rtsp://admin@127.0.0.1:8554/h264");
  QTest::mouseClick(dlg.m_saveConnect, Qt::LeftButton);
  QTest::mouseClick(Button(dlg, 1), Qt::LeftButton);
  EXPECT_EQ(settings.GetRtsp(), "rtsp://admin@127.0.0.1:8554/h264");
  for (const char* file : {"Client.ini", "histroyRtsp.xml"}) {
    const std::string text = FileText(dir / file);
    EXPECT_FALSE(text.empty()) << file;
    for (const char* secret : {"p@ss w", "p%40ss", "p@ss"})
      EXPECT_EQ(text.find(secret), std::string::npos) << file;
  }

  // A second query through the same camera: its list goes on growing, and
  // the box shows all of it.
  Query(dlg, "admin", "p@ss w");
  EXPECT_EQ(dlg.m_address->count(), 4);
  EXPECT_EQ(cameraFound.size(), 6u);
}

TEST_F(IpCameraQuery, AQueryThatFindsNothingSaysSoAndTellsTheMainWindow) {
  COnvifDlg dlg(settings, history, prompter, Hooks());
  dlg.m_address->setEditText("rtsp://10.0.0.7/typed");
  Query(dlg, "admin", "wrong");
  EXPECT_EQ(prompter.LastText(), COnvifDlg::kQueryFailed);
  EXPECT_EQ(prompter.ShownBoxes().back().caption, "提示");
  EXPECT_EQ(calls.back(), "query failed");
  EXPECT_EQ(dlg.m_address->currentText(), "rtsp://10.0.0.7/typed") << "the box stays as it was";
  EXPECT_TRUE(cameraFound.empty());
}

}  // namespace
