// The files' dialogs on Qt's offscreen platform against a frame of the
// test's own (FakeFrame) and fake connections: the receivers (30 and 31,
// names of 30 bytes, duplicates, the own user), the shared files' busy
// rule, recordings mode, the local same-name-and-size check and the
// chairman's deletion, the upload's progress dialog, the peer-to-peer file
// and the point-to-point link. Each dialog's look is grabbed to PNG.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "FakeFileLink.h"
#include "client/files/PointToPointLink.h"
#include "client/files/ui/CFileShareDlg.h"
#include "client/files/ui/CFileTransferDlg.h"
#include "client/files/ui/CFileTransmitDlg.h"
#include "client/files/ui/CFileUserDlg.h"
#include "client/files/ui/CP2PConnectDlg.h"
#include "client/files/ui/FilesFrame.h"
#include "common/records/ControlTypes.h"
#include "support/BuildPath.h"
#include "support/OffscreenApp.h"
#include "support/TestSupport.h"
#include "ui/ScriptedPrompter.h"

namespace {

using namespace std::chrono_literals;
using testsupport::App;
using testsupport::TempDir;

struct FakeFrame : FilesFrame, LinkRequests {
  ui::ScriptedPrompter prompter;
  FakeFileLink share, peer;
  std::string own = "alice", room = "会议室";
  bool chairman = false, fileChannel = true;
  int mode = 0;
  std::vector<SharedFileEntry> files;
  std::vector<std::string> online = {"alice", "bob", "carol"}, table;
  std::string downloadPath;
  std::vector<std::vector<uint8_t>> fileRecords;
  std::vector<FilePacket> peerRequests;
  std::vector<std::pair<std::string, std::string>> downloads;
  std::vector<std::string> played, opened, systemMessages, logs, links;
  int listRequests = 0, tableRequests = 0, cancels = 0;

  ui::Prompter& Prompter() override { return prompter; }
  FileLink& ShareChannel() override { return share; }
  FileLink& PeerChannel() override { return peer; }
  LinkRequests& Links() override { return *this; }
  std::string OwnName() override { return own; }
  std::string RoomName() override { return room; }
  bool IsChairman() override { return chairman; }
  int ConferenceMode() override { return mode; }
  std::vector<SharedFileEntry> SharedFiles() override { return files; }
  std::vector<std::string> OnlineNames() override { return online; }
  std::vector<std::string> TableNames() override { return table; }
  int64_t FileBandwidth() override { return 8; }  // 1,000-byte chunks
  std::string DownloadPath() override { return downloadPath; }
  void SetDownloadPath(const std::string& f) override { downloadPath = f; }
  bool HasFileChannel() override { return fileChannel; }
  bool HasControlChannel() override { return true; }
  std::string LocalAddress() override { return "10.0.0.7"; }
  void RequestSharedFileList() override { ++listRequests; }
  void SendFileRecord(std::span<const uint8_t> r) override { fileRecords.emplace_back(r.begin(), r.end()); }
  void SendPeerRequest(const FilePacket& r) override { peerRequests.push_back(r); }
  void RequestUserTable() override { ++tableRequests; }
  void QueueDownload(const std::string& folder, const std::string& name) override {
    downloads.emplace_back(folder, name);
  }
  void CancelDownload() override { ++cancels; }
  void PlayRecording(const std::string& path) override { played.push_back(path); }
  void OpenFolder(const std::string& path) override { opened.push_back(path); }
  void PostSystemMessage(const std::string& text) override { systemMessages.push_back(text); }
  void Log(const std::string& text) override { logs.push_back(text); }

  void MediaSendSwitch(const std::string& n, uint8_t m, bool on) override {
    links.push_back("switch " + n + " " + std::to_string(m) + (on ? " on" : " off"));
  }
  void AudioSubscribe(const std::string& n) override { links.push_back("audio subscribe " + n); }
  void AudioStart(const std::string& n) override { links.push_back("audio start " + n); }
  void AudioUnsubscribe(const std::string& n) override { links.push_back("audio unsubscribe " + n); }
  void AudioStop(const std::string& n) override { links.push_back("audio stop " + n); }
  void VideoUnsubscribe(const std::string& n) override { links.push_back("video unsubscribe " + n); }
  void OwnVideoRequest(const std::string& a, const std::string& b, bool open) override {
    links.push_back("own video " + a + " " + b + (open ? " open" : " close"));
  }
  void OpenUserVideo(const std::string& n) override { links.push_back("open video " + n); }
  void CloseUserVideo(const std::string& n) override { links.push_back("close video " + n); }
  void SetPointToPoint(bool on) override { links.push_back(on ? "p2p on" : "p2p off"); }
};

void grab(QWidget& w, const char* name) {
  w.show();
  QApplication::processEvents();
  std::filesystem::create_directories(ARTIFACT_DIR);
  EXPECT_TRUE(w.grab().save(QString(ARTIFACT_DIR) + "/" + name + ".png"));
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
  return testsupport::waitUntil(
      [&] {
        QApplication::processEvents();
        return done();
      },
      timeout);
}

// `n` GBK bytes: "文" is two, "a" one.
std::string gbkBytes(size_t n) {
  std::string s;
  for (size_t i = 0; i + 2 <= n; i += 2) s += "文";
  if (n % 2) s += "a";
  return s;
}

TEST(FileShareReceiversDialog, OnlineAndTableUsersOnceWithoutTheOwnUser) {
  App();
  FakeFrame frame;
  frame.online = {"alice", "bob", "carol", "bob", ""};
  CFileUserDlg dialog(frame, "报告.doc");
  EXPECT_EQ(frame.tableRequests, 1);
  EXPECT_EQ(dialog.Shown(), (std::vector<std::string>{"bob", "carol"}));
  EXPECT_TRUE(dialog.Online()->isChecked());
  EXPECT_FALSE(dialog.Table()->isChecked());
  // The user table arrives: the timer shows it once ticked.
  frame.table = {"dave", "alice", "carol"};
  dialog.Table()->click();
  EXPECT_EQ(dialog.Shown(), (std::vector<std::string>{"bob", "carol", "dave"}));
  dialog.Online()->click();
  EXPECT_EQ(dialog.Shown(), (std::vector<std::string>{"dave", "carol"}));
  EXPECT_TRUE(std::count_if(frame.logs.begin(), frame.logs.end(), [](const std::string& l) {
    return l.rfind("FileUserDlg刷新: 在线=0 用户表=1 显示=2", 0) == 0;
  }));
  // The timer gives up after ten ticks and says so.
  ASSERT_TRUE(waitFor([&] { return !dialog.TimerActive(); }, 15s));
  dialog.All()->click();
  grab(dialog, "file-receivers");
}

TEST(FileShareReceiversDialog, TicksStayWhenTheUserTableComes) {
  App();
  FakeFrame frame;
  CFileUserDlg dialog(frame, "报告.doc");
  dialog.Tick({"bob"});
  // The user table comes while the user ticks: the timer lists it again,
  // and bob stays ticked.
  frame.table = {"dave", "carol"};
  dialog.Table()->setChecked(true);
  ASSERT_TRUE(waitFor([&] { return dialog.Shown().size() == 3; })) << "the timer did not list the table";
  frame.prompter.QueueAnswer(true);
  dialog.accept();
  ASSERT_EQ(frame.fileRecords.size(), 1u) << frame.prompter.LastText();
  FileReceiversPacket p;
  ASSERT_TRUE(Parse(frame.fileRecords[0].data(), frame.fileRecords[0].size(), p));
  ASSERT_EQ(p.count, 1);
  EXPECT_EQ(GetName(p.names[0]), "bob");
}

TEST(FileShareReceiversDialog, ThirtyAreSentThirtyOneRefusedLongNamesLeftOut) {
  App();
  FakeFrame frame;
  frame.online = {"alice"};
  for (int i = 0; i < 31; ++i) frame.online.push_back("u" + std::to_string(i));
  const std::string long30 = gbkBytes(30);
  frame.online.push_back(long30);
  std::vector<std::string> thirty(frame.online.begin() + 1, frame.online.begin() + 31);
  {
    CFileUserDlg dialog(frame, "a.txt");
    dialog.All()->click();  // 31 short names and the long one
    dialog.accept();
    EXPECT_EQ(frame.prompter.LastText(), "每次只能选30个用户");
    EXPECT_TRUE(frame.fileRecords.empty());
    dialog.Tick({"u30"}, false);  // 30 short ones and the long one left
    frame.prompter.QueueAnswer(true);
    dialog.accept();
    EXPECT_EQ(frame.prompter.LastText(), "是否给勾选的用户发送文件？");
    ASSERT_EQ(frame.fileRecords.size(), 1u);
    FileReceiversPacket p;
    ASSERT_TRUE(Parse(frame.fileRecords[0].data(), frame.fileRecords[0].size(), p));
    EXPECT_EQ(p.file.operation, static_cast<uint8_t>(FileOp::Distribute));
    EXPECT_EQ(GetName(p.file.fileName), "a.txt");
    EXPECT_EQ(GetNameUtf8(p.file.roomName), "会议室");
    ASSERT_EQ(p.count, 30);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(GetName(p.names[i]), thirty[static_cast<size_t>(i)]);
    ASSERT_EQ(frame.systemMessages.size(), 1u);
    EXPECT_EQ(frame.systemMessages[0].rfind("a.txt文件已经发送给 u0、u1、", 0), 0u);
    EXPECT_NE(frame.systemMessages[0].find("u28和u29"), std::string::npos);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  {
    CFileUserDlg dialog(frame, "a.txt");
    dialog.Tick({long30});
    dialog.accept();
    EXPECT_EQ(frame.prompter.LastText(), "未勾选任何用户") << "a 30-byte name is left out and not counted";
    frame.prompter.QueueAnswer(false);
    dialog.Tick({"u1"});
    dialog.accept();
    EXPECT_EQ(frame.fileRecords.size(), 1u) << "No: nothing sent, the dialog stays";
    EXPECT_NE(dialog.result(), QDialog::Accepted);
  }
}

SharedFileEntry entry(const std::string& name, uint64_t size) {
  return {name, files::SizeText(size), name, "2026-12-17 08:00:00", size};
}

TEST(FileShareDialog, ListBusyDownloadAndTheLocalCheck) {
  App();
  TempDir dir;
  FakeFrame frame;
  frame.files = {entry("a.txt", 5), entry("b.mp4", 3)};
  CFileShareDlg dialog(frame);
  EXPECT_EQ(frame.listRequests, 1);
  ASSERT_EQ(dialog.List()->rowCount(), 2);
  EXPECT_EQ(dialog.List()->item(0, 1)->text().toStdString(), "0.01KB");
  dialog.OnDownload();
  EXPECT_EQ(frame.prompter.LastText(), "请选择文件");
  // Without a download folder the user chooses one; it is kept.
  frame.prompter.QueueFolder(dir.path().string());
  dialog.SelectRow(0);
  dialog.OnDownload();
  ASSERT_EQ(frame.downloads.size(), 1u);
  EXPECT_EQ(frame.downloads[0], std::make_pair(dir.path().string(), std::string("a.txt")));
  EXPECT_EQ(frame.downloadPath, dir.path().string());
  EXPECT_TRUE(dialog.Busy());
  EXPECT_TRUE(dialog.SelectedName().empty());
  dialog.SelectRow(1);
  dialog.OnDownload();
  EXPECT_EQ(frame.prompter.LastText(), "正在操作共享文件，请稍候!");
  dialog.OnUpload();
  EXPECT_EQ(frame.prompter.LastText(), "正在操作共享文件，请稍候!");
  dialog.Progress(3, "50%");
  EXPECT_EQ(dialog.findChild<QLineEdit*>("downloadProgress")->text(), "50%");
  dialog.Progress(4, (dir / "a.txt").string());
  EXPECT_FALSE(dialog.Busy());
  // The same name and size on the computer: nothing is asked for.
  testsupport::writeFile(dir / "a.txt", "12345");
  dialog.SelectRow(0);
  dialog.OnDownload();
  EXPECT_EQ(frame.prompter.LastText(), "已经有此文件");
  EXPECT_EQ(frame.downloads.size(), 1u);
  // Another size: downloaded again.
  testsupport::writeFile(dir / "a.txt", "1234");
  dialog.SelectRow(0);
  dialog.OnDownload();
  EXPECT_EQ(frame.downloads.size(), 2u);
  dialog.Progress(4, "");
  // Recordings mode: a recording that is there plays.
  testsupport::writeFile(dir / "b.mp4", "xyz");
  dialog.SetMode(CFileShareDlg::Recordings);
  dialog.SelectRow(1);
  dialog.OnDownload();
  EXPECT_EQ(frame.played, std::vector<std::string>{(dir / "b.mp4").string()});
  // A new list starting ends the busy state.
  dialog.SelectRow(0);
  dialog.OnDownload();
  EXPECT_TRUE(dialog.Busy());
  frame.files.clear();
  dialog.SharedFilesChanged();
  EXPECT_FALSE(dialog.Busy());
  EXPECT_EQ(dialog.List()->rowCount(), 0);
  frame.files = {entry("a.txt", 5), entry("b.mp4", 3), entry("大文件.iso", 2'500'000'000ull)};
  dialog.SharedFilesChanged();
  EXPECT_EQ(dialog.List()->item(2, 1)->text().toStdString(), "2500.00MB");
  // Opening the folder: only the one set.
  dialog.OnOpenDownloadFolder();
  EXPECT_EQ(frame.opened, std::vector<std::string>{dir.path().string()});
  dialog.SetMode(CFileShareDlg::Files);
  dialog.setWindowTitle("文件共享");
  grab(dialog, "file-share");
}

TEST(FileShareDialog, DeletionIsTheChairmansAndCancelDownloadSendsItsRecord) {
  App();
  FakeFrame frame;
  frame.files = {entry("a.txt", 5)};
  CFileShareDlg dialog(frame);
  dialog.OnDelete();
  EXPECT_EQ(frame.prompter.LastText(), "请选择文件");
  dialog.SelectRow(0);
  dialog.OnDelete();
  EXPECT_EQ(frame.prompter.LastText(), "不是主席权限，不能删除文件");
  EXPECT_TRUE(frame.fileRecords.empty());
  frame.chairman = true;
  frame.prompter.QueueAnswer(true);
  dialog.OnDelete();
  EXPECT_EQ(frame.prompter.LastText(), "是否确定删除a.txt");
  ASSERT_EQ(frame.fileRecords.size(), 1u);
  FilePacket del;
  ASSERT_TRUE(Parse(frame.fileRecords[0].data(), frame.fileRecords[0].size(), del));
  EXPECT_EQ(del.operation, static_cast<uint8_t>(FileOp::Delete));
  EXPECT_EQ(GetName(del.fileName), "a.txt");
  EXPECT_EQ(GetNameUtf8(del.roomName), "会议室");
  EXPECT_TRUE(dialog.Busy()) << "busy until the new list starts";
  EXPECT_EQ(frame.listRequests, 2);

  frame.prompter.QueueAnswer(true);
  dialog.OnCancelDownload();
  EXPECT_EQ(frame.cancels, 1);
  EXPECT_FALSE(dialog.Busy());
}

TEST(FileShareDialog, UploadRefusalsAndAnUploadCancelledByClosing) {
  App();
  TempDir dir;
  FakeFrame frame;
  CFileShareDlg dialog(frame);
  dialog.SetMode(CFileShareDlg::Recordings);
  for (const char* name : {"a.MP4", "amp4", "a.mp4.txt"}) {
    testsupport::writeFile(dir / name, "x");
    frame.prompter.QueueFile((dir / name).string());
    dialog.OnUpload();
    EXPECT_EQ(frame.prompter.LastText(), "录像只能上传mp4格式") << name;
  }
  dialog.SetMode(CFileShareDlg::Files);
  const std::string longName = std::string(100, 'n');
  testsupport::writeFile(dir / longName, "x");
  frame.prompter.QueueFile((dir / longName).string());
  dialog.OnUpload();
  EXPECT_EQ(frame.prompter.LastText(), "文件名不能大于100个字符");
  EXPECT_TRUE(frame.share.Records().empty());
  // A real upload, held at its third chunk, then the dialog closes.
  testsupport::writeFile(dir / "big.bin", std::string(10'000, 'b'));
  std::atomic<bool> hold{true};
  frame.share.beforeSend = [&](size_t index) {
    while (index == 3 && hold) std::this_thread::sleep_for(1ms);
    return true;
  };
  frame.prompter.QueueFile((dir / "big.bin").string());
  dialog.OnUpload();
  ASSERT_TRUE(waitFor([&] { return frame.share.Records().size() == 3; }));
  ASSERT_TRUE(dialog.Uploading());
  hold = false;
  dialog.close();
  EXPECT_FALSE(dialog.isVisible());
  ASSERT_TRUE(waitFor([&] { return !dialog.Uploading(); }));
  const auto records = frame.share.Records();
  ASSERT_GE(records.size(), 4u);
  EXPECT_EQ(records.back().head.operation, static_cast<uint8_t>(FileOp::Delete)) << "the partial file goes";
  EXPECT_LT(records.size(), 12u);
}

TEST(FileShareTransferDialog, EndsAcceptedWhenUploadedAndCancelDeletes) {
  App();
  TempDir dir;
  FakeFrame frame;
  testsupport::writeFile(dir / "f.bin", std::string(3500, 'f'));
  {
    CFileTransferDlg dialog(frame);
    frame.fileChannel = false;
    EXPECT_FALSE(dialog.SetFile((dir / "f.bin").string()));
    frame.fileChannel = true;
    EXPECT_FALSE(dialog.SetFile((dir / std::string(100, 'n')).string()));
    ASSERT_TRUE(dialog.SetFile((dir / "f.bin").string()));
    dialog.show();
    dialog.Begin();
    ASSERT_TRUE(waitFor([&] { return dialog.result() == QDialog::Accepted; }));
    EXPECT_EQ(dialog.Position(), 100);
    EXPECT_EQ(frame.share.Records().size(), 5u);
  }
  {
    FakeFrame held;
    std::atomic<bool> hold{true};
    held.share.beforeSend = [&](size_t index) {
      while (index == 2 && hold) std::this_thread::sleep_for(1ms);
      return true;
    };
    CFileTransferDlg dialog(held);
    ASSERT_TRUE(dialog.SetFile((dir / "f.bin").string()));
    dialog.show();
    dialog.Begin();
    ASSERT_TRUE(waitFor([&] { return held.share.Records().size() == 2; }));
    grab(dialog, "file-upload-progress");
    hold = false;
    dialog.reject();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    ASSERT_TRUE(waitFor([&] {
      return held.share.Records().back().head.operation == static_cast<uint8_t>(FileOp::Delete);
    })) << "the partial file goes";
  }
}

TEST(FileSharePeerDialogs, TheRequestThenTheFileOnceAgreed) {
  App();
  TempDir dir;
  FakeFrame frame;
  testsupport::writeFile(dir / "p.bin", std::string(300'000, 'p'));
  CFileTransmitDlg dialog(frame);
  std::vector<std::string> shown;
  for (int i = 0; i < dialog.Users()->count(); ++i)
    shown.push_back(dialog.Users()->itemText(i).toStdString());
  EXPECT_EQ(shown, (std::vector<std::string>{"bob", "carol"}));
  dialog.OnTransmit();
  EXPECT_EQ(frame.prompter.LastText(), "请选择文件");
  dialog.SetPath((dir / "p.bin").string());
  dialog.SetReceiver("bob");
  dialog.OnTransmit();
  ASSERT_EQ(frame.peerRequests.size(), 1u);
  const FilePacket& r = frame.peerRequests[0];
  EXPECT_EQ(r.operation, static_cast<uint8_t>(FileOp::P2pRequest));
  EXPECT_EQ(GetName(r.fileName), "p.bin");
  EXPECT_EQ(GetName(r.roomName), "bob");
  EXPECT_EQ(GetName(r.localAddress), "10.0.0.7");
  dialog.PeerAnswered(false);
  EXPECT_TRUE(frame.peer.Records().empty());
  dialog.PeerAnswered(true);
  ASSERT_TRUE(waitFor([&] { return frame.peer.Records().size() == 4; }));
  EXPECT_EQ(frame.peer.Records()[0].head.fileSize, 300'000u);
  ASSERT_TRUE(waitFor([&] { return dialog.Progress() == "100%"; }));
  dialog.Stop();
  EXPECT_EQ(frame.peer.Closes(), 1);
  // An answer nobody asked for sends nothing.
  dialog.PeerAnswered(true);
  EXPECT_FALSE(dialog.Sending());
  frame.online.push_back("dave");
  dialog.RefreshUserCombo();
  EXPECT_EQ(dialog.Users()->count(), 3);
  grab(dialog, "peer-file");
}

TEST(FileSharePeerDialogs, PointToPointLinksAndClosingUnlinks) {
  App();
  FakeFrame frame;
  auto* dialog = new CP2PConnectDlg(frame);
  EXPECT_EQ(dialog->Member()->count(), 2);
  dialog->Member()->setCurrentText("zed");
  dialog->OnConnect();
  EXPECT_EQ(frame.prompter.LastText(), "无此用户");
  EXPECT_TRUE(frame.links.empty());
  dialog->Member()->setCurrentText("bob");
  dialog->OnConnect();
  EXPECT_FALSE(dialog->ConnectButton()->isEnabled());
  EXPECT_EQ(frame.links.size(), 8u);
  EXPECT_EQ(frame.links.front(), "switch bob 1 on");
  EXPECT_EQ(frame.links.back(), "own video alice bob open");
  grab(*dialog, "point-to-point");
  frame.links.clear();
  dialog->close();
  EXPECT_EQ(frame.links.size(), 9u);
  EXPECT_EQ(frame.links.back(), "own video alice bob close");
  EXPECT_TRUE(dialog->ConnectButton()->isEnabled());
  frame.links.clear();
  delete dialog;
  EXPECT_TRUE(frame.links.empty());
}

}  // namespace
