// The updater's window on the offscreen platform, with the real engine on
// a real folder and an update server on loopback; its message boxes are
// answered by the test. The caption states 下一步 → 更新 → 完成, the button
// disabled when up to date, the reinstall, a refusal shown in the status
// and a box, and Cancel during a download. Each state is also saved as a
// picture (UPDATE_DIALOG_PICTURES names the folder).
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <vector>

#include "support/TestSupport.h"
#include "update/CUpdateDlg.h"
#include "update/UpdateEngine.h"
#include "update/support/UpdateFixture.h"

namespace {

using namespace updatetest;
using namespace std::chrono_literals;

struct Box {
  QMessageBox::Icon icon;
  QString caption, text;
};

class UpdateDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "UpdateDialogTest";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
  void SetUp() override {
    m_folder = m_tmp / "app" / "inst";
    WriteInstallationA(m_folder, m_server.Url("/update.txt"), m_key);
    m_options.folder = m_folder.string();
    m_engine = std::make_unique<UpdateEngine>(m_options);
    std::string message;
    ASSERT_TRUE(m_engine->Load(&message)) << message;
    m_dialog = std::make_unique<CUpdateDlg>(*m_engine);
    m_dialog->SetAsk([this](QMessageBox::Icon icon, const QString& caption, const QString& text,
                            QMessageBox::StandardButtons) {
      m_boxes.push_back({icon, caption, text});
      return m_answer;
    });
    m_dialog->show();
  }
  void TearDown() override {
    m_dialog.reset();
    m_engine.reset();
    // The program the window started again, or the test started.
    ProductProcess product((m_folder / "DIZ").string());
    while (auto pid = product.Find()) product.Stop(*pid, 2s);
  }
  // Waits, with the event loop running, until `done` holds.
  static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }
  void press(QPushButton* button) {
    ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
  }
  QString caption() const { return m_dialog->DefaultButton()->text(); }
  void picture(const char* state) {
    const char* dir = std::getenv("UPDATE_DIALOG_PICTURES");
    if (!dir || !*dir) return;
    fs::create_directories(dir);
    m_dialog->grab().save(QString::fromStdString((fs::path(dir) / (std::string(state) + ".png")).string()));
  }

  testsupport::TempDir m_tmp;
  fs::path m_folder;
  UpdateServer m_server;
  TestKey m_key;
  UpdateEngine::Options m_options;
  std::unique_ptr<UpdateEngine> m_engine;
  std::unique_ptr<CUpdateDlg> m_dialog;
  std::vector<Box> m_boxes;
  QMessageBox::StandardButton m_answer = QMessageBox::Ok;
};

TEST_F(UpdateDialog, NextThenUpdateThenDone) {
  std::vector<ListedFile> files = VersionB(m_server.Url("/update.txt"));
  ServeVersion(m_server, m_key, files);
  // The program file comes in two halves, so the window is seen mid-way.
  m_server.Put("/files/DIZ", Served{200, files[0].bytes, files[0].bytes.size() / 2, {}, 0});
  EXPECT_EQ(caption(), "下一步(&N)");
  EXPECT_EQ(m_dialog->StatusText(), "点击下一步查看可用的更新");
  EXPECT_EQ(m_dialog->ListLine(), "Tandora-DIZ 1.0");
  picture("1-start");

  press(m_dialog->DefaultButton());
  ASSERT_TRUE(waitFor([&] { return caption() == "更新(&U)"; })) << m_dialog->StatusText().toStdString();
  EXPECT_EQ(m_dialog->StatusText(), "发现新的版本:DIZ 2.0");
  picture("2-newer");

  press(m_dialog->DefaultButton());
  ASSERT_TRUE(waitFor([&] { return m_server.Held() == 1 && m_dialog->Progress() > 0; }));
  EXPECT_EQ(m_dialog->StatusText(), "正在下载文件：/files/DIZ");
  EXPECT_FALSE(m_dialog->DefaultButton()->isEnabled());
  EXPECT_FALSE(m_dialog->ReinstallButton()->isEnabled());
  EXPECT_TRUE(m_dialog->CancelButton()->isEnabled());
  EXPECT_NEAR(m_dialog->Progress(), 50, 1);
  picture("3-downloading");
  m_server.Release();
  ASSERT_TRUE(waitFor([&] { return caption() == "完成(&O)"; })) << m_dialog->StatusText().toStdString();
  EXPECT_EQ(m_dialog->StatusText(), "完成更新！");
  EXPECT_EQ(m_dialog->ListLine(), "DIZ 2.0");
  EXPECT_EQ(m_dialog->Progress(), 100);
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_EQ(ReadFile(m_folder / "data.txt"), "data B");
  picture("4-done");

  press(m_dialog->DefaultButton());
  EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
  EXPECT_TRUE(m_dialog->Restarted());
}

TEST_F(UpdateDialog, RunningProgramIsAskedAboutAndStopped) {
  ServeVersion(m_server, m_key, VersionB(m_server.Url("/update.txt")));
  const std::string record = (m_tmp / "record.txt").string();
  ::setenv("UPDATE_TEST_RECORD", record.c_str(), 1);
  std::string error;
  ASSERT_TRUE(m_engine->Product().Start({}, &error)) << error;
  ASSERT_TRUE(waitFor([&] { return m_engine->Product().Find().has_value(); }));
  press(m_dialog->DefaultButton());
  ASSERT_TRUE(waitFor([&] { return caption() == "更新(&U)"; }));
  press(m_dialog->DefaultButton());
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "DIZ已在运行！\n请先关闭程序才能进行更新！\n如果选择确定将强行关闭程序！");
  ASSERT_TRUE(waitFor([&] { return caption() == "完成(&O)"; }));
  EXPECT_FALSE(m_engine->Product().Find().has_value());
  EXPECT_NE(ReadFile(record).find("stopped A"), std::string::npos);
}

TEST_F(UpdateDialog, UpToDateDisablesTheButtonAndAReinstallStillInstalls) {
  std::vector<ListedFile> files = VersionB(m_server.Url("/update.txt"));
  files[2].bytes = VersionFileText("1.0", "DIZ", m_server.Url("/update.txt"));
  ServeVersion(m_server, m_key, files, "1.0");
  press(m_dialog->DefaultButton());
  ASSERT_TRUE(
      waitFor([&] { return !m_dialog->Busy() && m_dialog->StatusText() == "您现在用的版本已是最新的！"; }));
  EXPECT_FALSE(m_dialog->DefaultButton()->isEnabled());
  EXPECT_EQ(caption(), "下一步(&N)");
  picture("5-up-to-date");

  press(m_dialog->ReinstallButton());
  ASSERT_TRUE(waitFor([&] { return caption() == "完成(&O)"; })) << m_dialog->StatusText().toStdString();
  EXPECT_FALSE(m_dialog->DefaultButton()->isEnabled());  // stays disabled
  EXPECT_EQ(ReadFile(m_folder / "data.txt"), "data B");
  picture("6-reinstalled");
}

TEST_F(UpdateDialog, RefusedListIsShownInTheStatusAndABox) {
  TestKey other;
  m_server.PutList("/update.txt", MakeList("DIZ", "2.0", VersionB(m_server.Url("/update.txt"))), other);
  const auto before = Snapshot(m_folder);
  press(m_dialog->DefaultButton());
  ASSERT_TRUE(waitFor([&] { return !m_boxes.empty(); }));
  EXPECT_EQ(m_boxes[0].icon, QMessageBox::Critical);
  EXPECT_EQ(m_boxes[0].caption, "提示");
  EXPECT_TRUE(m_boxes[0].text.startsWith("update.txt: 签名验证失败 (http://127.0.0.1:"))
      << m_boxes[0].text.toStdString();
  EXPECT_EQ(m_dialog->StatusText(), m_boxes[0].text);
  EXPECT_EQ(caption(), "下一步(&N)");  // the user may try again
  EXPECT_TRUE(m_dialog->DefaultButton()->isEnabled());
  EXPECT_EQ(Snapshot(m_folder), before);
  picture("7-refused");
}

TEST_F(UpdateDialog, CancelDuringADownloadReplacesNothing) {
  std::vector<ListedFile> files = VersionB(m_server.Url("/update.txt"));
  ServeVersion(m_server, m_key, files);
  m_server.Put("/files/new.dat", Served{200, files[3].bytes, 4, {}, 0});
  const auto before = Snapshot(m_folder);
  press(m_dialog->DefaultButton());
  ASSERT_TRUE(waitFor([&] { return caption() == "更新(&U)"; }));
  press(m_dialog->DefaultButton());
  ASSERT_TRUE(waitFor([&] { return m_server.Held() == 1; }));
  press(m_dialog->CancelButton());
  EXPECT_FALSE(m_dialog->isVisible());
  EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
  EXPECT_FALSE(m_dialog->Busy());
  EXPECT_EQ(Snapshot(m_folder), before);
}

}  // namespace
