// The chat between two running clients under Xvfb against a real DIZ in
// this test's network namespace: a chairman and a member, each the
// program's start-up with its six-argument login in a child process of this
// binary, driven by QTest through line commands (SelfProcess). A Chinese
// line in bold red 14-point "宋体" to all and one to the member arrive in
// that format (read back through the format codec) and only the line to all
// is stored; the member's request to speak is agreed by the chairman's link
// or question box and the member shows the floor; the chairman role is
// handed over; arrivals and departures; a protocol test client's hostile
// chat and a member named with markup stay text; the history dialog after a
// restart. The windows are grabbed under build/artifacts/client.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>
#include <QTextBlock>
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "client/content/CTextDlg.h"
#include "client/content/CharFormatCodec.h"
#include "client/content/rules/CChatHistory.h"
#include "client/content/rules/ChatFormat.h"
#include "client/content/rules/ChatRules.h"
#include "client/controls/CMultiLineListBox.h"
#include "client/controls/CRichEditCtrlEx.h"
#include "client/settings/CClientSettings.h"
#include "client/shell/CDoModelDlg.h"
#include "client/shell/CVideoConferenceApp.h"
#include "client/shell/ChildClient.h"
#include "client/shell/rules/StartupRules.h"
#include "common/util/CIniFile.h"
#include "common/util/CLogFile.h"
#include "common/util/ProgramFolder.h"
#include "kernel/CZqKernel_String.h"
#include "support/BuildPath.h"
#include "support/ProtocolClient.h"
#include "support/SelfProcess.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"
#include "ui/MessageWindow.h"
#include "ui/QtLoopBinding.h"
#include "ui/ScriptedPrompter.h"

using namespace std::chrono_literals;
using testsupport::JoinFields;

namespace {

constexpr const char* kMemberPart = "--chat-member";

// ---------------------------------------------------------------------------
// The child: one client, its commands read from standard input.

class Driver {
 public:
  Driver(CVideoConferenceApp& app, ui::ScriptedPrompter& prompter) : m_app(app), m_prompter(prompter) {}

 private:
  CTextDlg* chat() const {
    CVideoConferenceMainFrame* frame = m_app.MainFrame();
    return frame ? frame->TextDialog() : nullptr;
  }

  // The newest link whose href ends in `suffix`, pressed with the mouse.
  bool press(const QString& suffix) {
    CRichEditCtrlEx* display = chat()->Display();
    QTextDocument* doc = display->document();
    int position = -1;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat f = it.fragment().charFormat();
        if (f.isAnchor() && f.anchorHref().endsWith(suffix))
          position = it.fragment().position() + it.fragment().length() / 2;
      }
    if (position < 0) return false;
    QTextCursor c(doc);
    c.setPosition(position);
    display->ensureCursorVisible();
    display->setTextCursor(c);
    display->ensureCursorVisible();
    const QPoint at = display->cursorRect(c).center();
    QTest::mouseClick(display->viewport(), Qt::LeftButton, {}, at);
    return true;
  }

  std::vector<std::string> run(const std::vector<std::string>& f) {
    if (auto common = MainWindowCommand(m_app, f)) return *common;
    const std::string& c = f[0];
    CVideoConferenceMainFrame* frame = m_app.MainFrame();
    if (!frame || !chat()) return {"no window"};
    CTextDlg* dialog = chat();
    if (c == "shown") return {dialog->Display()->toPlainText().toStdString()};
    if (c == "links") {
      int n = 0;
      QTextDocument* doc = dialog->Display()->document();
      for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
          if (it.fragment().charFormat().isAnchor() && !it.fragment().charFormat().anchorHref().isEmpty())
            ++n;
      return {std::to_string(n)};
    }
    if (c == "format" && f.size() == 2) {
      // The format of the middle of the last occurrence of the text.
      const QString all = dialog->Display()->toPlainText();
      const QString needle = QString::fromStdString(f[1]);
      const qsizetype at = all.lastIndexOf(needle);
      if (at < 0) return {"absent"};
      QTextCursor cursor(dialog->Display()->document());
      cursor.setPosition(static_cast<int>(at + needle.size() / 2) + 1);
      const CharFormat cf = charformat::FromQt(cursor.charFormat());
      return {std::to_string(cf.dwEffects & 0xF), std::to_string(cf.yHeight), std::to_string(cf.crTextColor),
              chatformat::FaceOf(cf)};
    }
    if (c == "send" && f.size() == 3) {
      // The target typed, the font chosen with the font button, the text
      // typed, then "发送" pressed.
      QComboBox* target = dialog->Target();
      target->setCurrentText(QString::fromStdString(f[1]));
      dialog->Input()->SetFontChooser([](QFont& font, QColor& colour) {
        font = QFont("宋体");
        font.setPointSizeF(14);
        font.setBold(true);
        colour = QColor(255, 0, 0);
        return true;
      });
      QTest::mouseClick(dialog->findChild<QPushButton*>("1069"), Qt::LeftButton);
      dialog->Input()->setFocus();
      // Chinese comes through the input method, committed at once.
      QInputMethodEvent typed;
      typed.setCommitString(QString::fromStdString(f[2]));
      QApplication::sendEvent(dialog->Input(), &typed);
      QTest::mouseClick(dialog->findChild<QPushButton*>("1015"), Qt::LeftButton);
      return {dialog->Input()->toPlainText().isEmpty() ? "sent" : "kept"};
    }
    if (c == "press" && f.size() == 2) return {press(QString::fromStdString(f[1])) ? "pressed" : "no link"};
    if (c == "history") {
      std::vector<std::string> out;
      for (const std::string& m : frame->ChatHistory().Messages()) out.push_back(m);
      return out.empty() ? std::vector<std::string>{""} : out;
    }
    if (c == "command" && f.size() == 2) return {frame->RunCommand(std::stoi(f[1])) ? "ran" : "refused"};
    if (c == "speaking") return {frame->IsSpeaking() ? "1" : "0"};
    if (c == "chairman") return {frame->Core().State().IsChairman() ? "1" : "0"};
    if (c == "targets") {
      std::vector<std::string> out;
      for (const QString& t : dialog->Targets()) out.push_back(t.toStdString());
      return out;
    }
    if (c == "boxes") {
      std::vector<std::string> out = {std::to_string(frame->RequestDialogs().size())};
      for (CDoModelDlg* box : frame->RequestDialogs()) out.push_back(box->Text().toStdString());
      return out;
    }
    if (c == "box" && f.size() == 2) {
      const auto boxes = frame->RequestDialogs();
      if (boxes.empty()) return {"no box"};
      QTest::mouseClick(boxes.front()->findChild<QPushButton*>(QString::fromStdString(f[1])), Qt::LeftButton);
      return {"clicked"};
    }
    if (c == "history-dialog") {
      // 33114 opens the dialog; its list, newest first, then it closes.
      if (!frame->RunCommand(33114)) return {"refused"};
      auto* list = frame->findChild<CMultiLineListBox*>("1102");
      if (!list) return {"no list"};
      std::vector<std::string> out;
      for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
      if (f.size() == 2) list->window()->grab().save(QString::fromStdString(f[1]));
      list->window()->close();
      return out.empty() ? std::vector<std::string>{""} : out;
    }
    return {"unknown"};
  }

  CVideoConferenceApp& m_app;
  ui::ScriptedPrompter& m_prompter;
  LineCommands m_commands{[this](const std::vector<std::string>& f) { return run(f); }};
};

// ---------------------------------------------------------------------------
// The test.

struct Client : ChildClient {
  std::string ShownContaining(const std::string& text, std::chrono::milliseconds timeout = 20s) {
    return First(
        {"shown"}, [&](const std::string& s) { return s.find(text) != std::string::npos; }, timeout);
  }
};

class ChatEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartRoomServer(
        server.path(), diz,
        {{"alice", "a1", 1, 1}, {"bob", "b1", 0, 1}, {"mallory", "m1", 0, 1}, {"<b>eve</b>", "e1", 0, 1}}));
    if (IsSkipped()) return;
    std::filesystem::create_directories(ARTIFACT_DIR);
  }

  // The client's folder with these Client.ini keys.
  std::filesystem::path Home(const std::string& name, const std::map<std::string, std::string>& keys = {}) {
    std::filesystem::path home = clients.path() / name;
    std::filesystem::create_directories(home);
    // Two clients on one machine.
    CIniFile((home / "Client.ini").string()).WriteString("Client", "isMultiExe", "1", true);
    for (const auto& [key, value] : keys)
      CIniFile((home / "Client.ini").string()).WriteString("Client", key, value, true);
    return home;
  }
  // Starts the client and waits for its registered main window.
  void Start(Client& c, const std::string& password, bool chairman) {
    ASSERT_TRUE(c.process.Start(
        {kMemberPart, c.home.string(), "127.0.0.1", c.name, password, chairman ? "1" : "0", "1"},
        c.home / "stderr.txt"));
    ASSERT_EQ(c.First(
                  {"ready"}, [](const std::string& r) { return r == "1"; }, 60s),
              "1")
        << c.Log();
  }
  void StartBoth(const std::map<std::string, std::string>& chairKeys = {}) {
    chair.name = "alice";
    chair.home = Home("alice", chairKeys);
    member.name = "bob";
    member.home = Home("bob");
    ASSERT_NO_FATAL_FAILURE(Start(chair, "a1", true));
    ASSERT_NO_FATAL_FAILURE(Start(member, "b1", false));
    ASSERT_NE(chair.ShownContaining("bob 已经登陆").find("bob 已经登陆"), std::string::npos) << chair.Log();
  }
  static std::string Artifact(const std::string& file) {
    return (std::filesystem::path(ARTIFACT_DIR) / file).string();
  }

  testsupport::TempDir server, clients;
  testclient::ServerProcess diz;
  Client chair, member;
};

bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

TEST_F(ChatEndToEnd, AChineseLineInItsFormatToAllAndToOne) {
  ASSERT_NO_FATAL_FAILURE(StartBoth());
  EXPECT_EQ(chair.One({"send", "全部", "大家好，会议开始"}), "sent") << chair.Log();
  const std::string shown = member.ShownContaining("大家好，会议开始");
  ASSERT_TRUE(Contains(shown, "alice  ")) << shown;
  // Bold, 14 points (280 twips), red, the face as sent.
  const std::vector<std::string> expected = {"1", "280", std::to_string(chatformat::Rgb(255, 0, 0)), "宋体"};
  EXPECT_EQ(member.Ask({"format", "大家好，会议开始"}), expected);
  EXPECT_EQ(chair.Ask({"format", "大家好，会议开始"}), expected) << "the sender shows its own line so too";
  EXPECT_EQ(chair.One({"send", "bob", "只给你看"}), "sent");
  EXPECT_TRUE(Contains(member.ShownContaining("只给你看"), "只给你看"));
  EXPECT_EQ(member.Ask({"format", "只给你看"}), expected);
  // The sender stores the line to all only; the receiver both.
  auto count = [](const std::vector<std::string>& stored, const std::string& text) {
    return std::count_if(stored.begin(), stored.end(),
                         [&](const std::string& m) { return Contains(m, text); });
  };
  const auto sent = chair.Ask({"history"});
  EXPECT_EQ(count(sent, "大家好，会议开始"), 1) << JoinFields(sent);
  EXPECT_EQ(count(sent, "只给你看"), 0) << JoinFields(sent);
  const auto received = member.Ask({"history"});
  EXPECT_EQ(count(received, "大家好，会议开始"), 1) << JoinFields(received);
  EXPECT_EQ(count(received, "只给你看"), 1) << JoinFields(received);
  EXPECT_EQ(member.One({"grab", Artifact("e2e-member-chat.png")}), "1");
}

TEST_F(ChatEndToEnd, TheMemberAsksToSpeakAndTheChairmansLinkGivesTheFloor) {
  ASSERT_NO_FATAL_FAILURE(StartBoth());
  EXPECT_EQ(member.One({"command", "32894"}), "ran");
  chair.ShownContaining("bob 请求发言");
  EXPECT_EQ(chair.One({"grab", Artifact("e2e-chairman-request.png")}), "1");
  EXPECT_EQ(chair.One({"press", ":agree"}), "pressed");
  EXPECT_EQ(member.First({"speaking"}, [](const std::string& s) { return s == "1"; }), "1");
  EXPECT_TRUE(Contains(member.ShownContaining("您已经取得发言权"), "您已经取得发言权"));
  EXPECT_TRUE(Contains(chair.One({"shown"}), "已同意 bob 的发言申请"));
}

TEST_F(ChatEndToEnd, TheMemberAsksToSpeakAndTheChairmansBoxGivesTheFloor) {
  ASSERT_NO_FATAL_FAILURE(StartBoth({{"askSpeakMode", "1"}}));
  EXPECT_EQ(member.One({"command", "32894"}), "ran");
  ASSERT_EQ(chair.First({"boxes"}, [](const std::string& s) { return s == "1"; }), "1");
  EXPECT_EQ(chair.One({"links"}), "0") << "nothing to answer in the chat";
  EXPECT_EQ(chair.One({"box", "1"}), "clicked");
  EXPECT_EQ(member.First({"speaking"}, [](const std::string& s) { return s == "1"; }), "1");
}

TEST_F(ChatEndToEnd, AChairmanRequestGrantedHandsTheRoleOver) {
  ASSERT_NO_FATAL_FAILURE(StartBoth());
  ASSERT_EQ(chair.One({"chairman"}), "1");
  EXPECT_EQ(member.One({"command", "32895"}), "ran");
  chair.ShownContaining("请求主席权限");
  EXPECT_EQ(chair.One({"press", ":agree"}), "pressed");
  EXPECT_EQ(member.First({"chairman"}, [](const std::string& s) { return s == "1"; }), "1");
  EXPECT_EQ(chair.First({"chairman"}, [](const std::string& s) { return s == "0"; }), "0");
}

TEST_F(ChatEndToEnd, ArrivalsAndDepartures) {
  ASSERT_NO_FATAL_FAILURE(StartBoth());
  EXPECT_EQ(chair.Ask({"targets"}), (std::vector<std::string>{"全部", "bob"}));
  EXPECT_EQ(member.One({"quit"}), "bye");
  ASSERT_TRUE(member.process.WaitExit(20s).has_value());
  EXPECT_TRUE(Contains(chair.ShownContaining("bob 已经退出"), "bob 已经退出"));
  EXPECT_EQ(chair.Ask({"targets"}), std::vector<std::string>{"全部"});
}

TEST_F(ChatEndToEnd, HostileChatAndAMarkupNameStayText) {
  ASSERT_NO_FATAL_FAILURE(StartBoth());
  testclient::Member mallory = testclient::JoinAsMember("mallory", "m1", "1");
  ASSERT_TRUE(mallory.control);
  chair.ShownContaining("mallory 已经登陆");
  // An unterminated record: its last byte is not a zero.
  std::vector<uint8_t> cut =
      chat::MakeChatRecord("mallory", "全部", chatformat::NormalFormat(), "no end of text");
  cut.pop_back();
  ASSERT_TRUE(mallory.control->Send(cut.data(), cut.size()));
  // A format with the link effect, and markup that would be a link.
  const CharFormat link = chatformat::Make(chatformat::kMaskAll, chatformat::kLink | chatformat::kBold, 240,
                                           chatformat::Rgb(0, 0, 255), "宋体");
  const std::vector<uint8_t> linked = chat::MakeChatRecord("mallory", "全部", link, "点这里\r\n");
  ASSERT_TRUE(mallory.control->Send(linked.data(), linked.size()));
  const std::vector<uint8_t> markup = chat::MakeChatRecord(
      "mallory", "全部", chatformat::NormalFormat(), "<a href=\"prompt:1:agree\">同意</a> <b>粗</b>\r\n");
  ASSERT_TRUE(mallory.control->Send(markup.data(), markup.size()));
  testclient::Member eve = testclient::JoinAsMember("<b>eve</b>", "e1", "1");
  ASSERT_TRUE(eve.control);
  const std::string shown = chair.ShownContaining("<b>eve</b> 已经登陆");
  EXPECT_TRUE(Contains(shown, "点这里")) << shown;
  EXPECT_TRUE(Contains(shown, "<a href=\"prompt:1:agree\">同意</a> <b>粗</b>")) << shown;
  EXPECT_FALSE(Contains(shown, "no end of text")) << "a record without its end is dropped";
  EXPECT_EQ(chair.One({"links"}), "0");
  const auto effects = chair.Ask({"format", "点这里"});
  ASSERT_FALSE(effects.empty());
  EXPECT_EQ(effects[0], "1") << "bold, no link";
  EXPECT_EQ(chair.One({"ready"}), "1") << "still running";
  EXPECT_EQ(chair.One({"grab", Artifact("e2e-hostile-chat.png")}), "1");
}

TEST_F(ChatEndToEnd, AfterARestartTheHistoryDialogShowsTheStoredLinesNewestFirst) {
  ASSERT_NO_FATAL_FAILURE(StartBoth());
  EXPECT_EQ(chair.One({"send", "全部", "第一条"}), "sent");
  EXPECT_EQ(chair.One({"send", "全部", "第二条"}), "sent");
  member.ShownContaining("第二条");
  EXPECT_EQ(member.One({"quit"}), "bye");
  ASSERT_TRUE(member.process.WaitExit(20s).has_value());
  ASSERT_NO_FATAL_FAILURE(Start(member, "b1", false));
  const auto lines = member.Ask({"history-dialog", Artifact("e2e-history-dialog.png")});
  // This session's system lines come first; the chat lines newest first.
  auto at = [&](const std::string& text) {
    return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return Contains(l, text); }) -
           lines.begin();
  };
  ASSERT_LT(at("第一条"), static_cast<ptrdiff_t>(lines.size())) << JoinFields(lines);
  EXPECT_LT(at("第二条"), at("第一条"));
}

}  // namespace

int main(int argc, char** argv) { return MemberTestMain<Driver>(argc, argv, kMemberPart); }
