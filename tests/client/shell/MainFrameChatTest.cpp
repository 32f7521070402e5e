// The main window's chat area and its requests on Qt's offscreen platform:
// system lines and the question kept below them, one- and two-link
// questions, requests to speak pending and queued, the question boxes the
// settings ask for, notices as the room allows them, the speaking line,
// received chat that stays text, recognised speech, members arriving and
// leaving, and the records the window sends, caught at a scripted control
// port. The popup, the question box and the history dialog are grabbed.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <cstring>

#include "client/content/CTextDlg.h"
#include "client/content/rules/CChatHistory.h"
#include "client/content/rules/ChatFormat.h"
#include "client/controls/CMultiLineListBox.h"
#include "client/controls/CRichEditCtrlEx.h"
#include "client/core/MeetingDispatcher.h"
#include "client/protocol/ScriptedDiz.h"
#include "client/shell/CDoModelDlg.h"
#include "client/shell/CPopupNotice.h"
#include "client/shell/FrameFixture.h"
#include "client/shell/NoticeSound.h"
#include "kernel/CZqKernel_String.h"
#include "support/BuildPath.h"

namespace {

struct RecordingSound : NoticeSound {
  std::vector<std::string> played;
  void PlayAsync(const std::string& path) override { played.push_back(path); }
};

struct ChatFrame : FrameFixture {
  RecordingSound recorded;
  std::unique_ptr<CVideoConferenceMainFrame> frame;
  std::vector<std::pair<uint32_t, std::string>> asked;  // what the window sent itself

  void SetUp() override {
    FrameFixture::SetUp();
    Ini("username", "alice");
    sound = &recorded;
  }
  void Open() {
    frame = Frame();
    frame->show();
    // The answers the window gives itself, caught before they reach the wire.
    for (uint32_t id : {wm::kGrantSpeak, wm::kGrantChairman, wm::kRequestStreamFrom, wm::kQueueDownload})
      window.On(id, [this, id](ui::Message& m) {
        asked.emplace_back(id, m.Payload<std::string>() ? *m.Payload<std::string>() : "");
        return intptr_t{1};
      });
  }
  CTextDlg* Chat() { return frame->TextDialog(); }
  QString Shown() { return Chat()->Display()->toPlainText(); }
  std::vector<std::pair<QString, int>> Links() {
    std::vector<std::pair<QString, int>> out;
    for (QTextBlock b = Chat()->Display()->document()->begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isAnchor() && !it.fragment().charFormat().anchorHref().isEmpty())
          out.emplace_back(it.fragment().charFormat().anchorHref(),
                           it.fragment().position() + it.fragment().length() / 2);
    return out;
  }
  // Presses the newest link of this answer word.
  void Press(const std::string& word) {
    const QString suffix = word == "同意" ? ":agree" : word == "不同意" ? ":disagree" : ":receive";
    const auto links = Links();
    for (auto it = links.rbegin(); it != links.rend(); ++it)
      if (it->first.endsWith(suffix)) {
        Chat()->OnLinkClicked(it->first, it->second);
        return;
      }
    ADD_FAILURE() << "no link " << word;
  }
  size_t PopupCount() { return frame->Popups().size(); }
  // A control record from the room, as the core hands it to its dispatcher.
  void Receive(ControlType type, const std::function<void(ControlPacket&)>& fill) {
    ControlPacket p(type);
    p.room = static_cast<uint8_t>(frame->Core().State().Room() & 0xFF);
    fill(p);
    frame->Core().Dispatcher().OnControlPacket(reinterpret_cast<const uint8_t*>(&p), sizeof p);
  }
  void SpeakRequest(const std::string& requester) {
    Receive(ControlType::SpeakRequest, [&](ControlPacket& p) { SetNameUtf8(p.nameB, requester); });
  }
  void ChairmanRequest(const std::string& requester) {
    Receive(ControlType::ChairmanRequest, [&](ControlPacket& p) { SetNameUtf8(p.nameB, requester); });
  }
  void SignInNotice(const std::string& chairman) {
    Receive(ControlType::SignInNotice, [&](ControlPacket& p) { SetNameUtf8(p.nameA, chairman); });
  }
  void Parameters(int32_t soundMode, int32_t msgMode) {
    MeetingFlags flags = frame->Core().State().Flags();
    if (soundMode >= 0) flags.messageSound = PackedDigit(soundMode, 0);
    if (msgMode >= 0) flags.messageBoxes = msgMode != 0;
    frame->Core().State().SetFlags(flags);
    frame->MeetingChanged(WindowEffects::Change::Parameters);
  }
};

TEST_F(ChatFrame, ASystemMessageIsTwoLinesAndTheWaitingQuestionStaysBelow) {
  Open();
  frame->ShowRequestInChat(chat::PromptKind::Chairman, "bob");
  EXPECT_TRUE(Shown().endsWith(
      "请求主席权限，您同意后主席权限将赋予对方，您将失去主席权限，是否同意？    同意        不同意\n"));
  frame->AppendSystemMessage(std::string("会议开始"));
  const QString text = Shown();
  EXPECT_LT(text.indexOf("系统消息\n会议开始\n"), text.indexOf("请求主席权限")) << text.toStdString();
  EXPECT_EQ(Links().size(), 2u);
  // The line is in the history, the question is not.
  const auto stored = frame->ChatHistory().Messages();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_NE(stored[0].find(")系统消息\r\n会议开始\r\n"), std::string::npos);
  // A file offer has one link and does not move.
  frame->ShowRequestInChat(chat::PromptKind::Download, "a.doc");
  EXPECT_TRUE(Shown().endsWith("文件a.doc 需要下载    同意接收\n"));
  EXPECT_EQ(frame->Popups().back()->Text(), "文件a.doc 需要下载请点击聊天窗中的 同意接收");
  Press("同意接收");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], (std::pair<uint32_t, std::string>{wm::kQueueDownload, "a.doc"}));
  EXPECT_TRUE(Shown().endsWith("已开始接收文件 a.doc\n"));
  EXPECT_TRUE(Chat()->PromptShown()) << "the chairman question still waits";
}

TEST_F(ChatFrame, SpeakRequestsPendingQueuedAndAnsweredOnce) {
  Ini("chaircontrol", "1");  // requests to speak reach the chairman
  Open();
  SpeakRequest("bob");
  SpeakRequest("bob");
  EXPECT_EQ(Shown().count("用户bob 请求发言，是否同意？"), 1) << "the second is the same request";
  EXPECT_EQ(frame->PendingSpeakRequests(), std::vector<std::string>{"bob"});
  EXPECT_EQ(PopupCount(), 1u);
  SpeakRequest("carol");
  EXPECT_EQ(PopupCount(), 1u) << "queued behind bob's: no popup";
  EXPECT_FALSE(Shown().contains("carol"));
  Press("同意");
  EXPECT_TRUE(Shown().contains("已同意 bob 的发言申请\n"));
  EXPECT_TRUE(Shown().endsWith("用户carol 请求发言，是否同意？    同意        不同意\n")) << "carol's now";
  EXPECT_EQ(PopupCount(), 2u);
  EXPECT_EQ(frame->PendingSpeakRequests(), std::vector<std::string>{"carol"});
  // bob asks again once answered: shown again (queued behind carol's).
  SpeakRequest("bob");
  EXPECT_EQ(frame->PendingSpeakRequests(), (std::vector<std::string>{"carol", "bob"}));
  Press("不同意");
  EXPECT_TRUE(Shown().contains("已拒绝 carol 的发言申请\n"));
  EXPECT_TRUE(Shown().endsWith("用户bob 请求发言，是否同意？    同意        不同意\n"));
  EXPECT_EQ(frame->PendingSpeakRequests(), std::vector<std::string>{"bob"}) << "carol's is answered";
  // The old links of answered questions are stale.
  const QString shown = Shown();
  for (const auto& [href, position] : Links())
    if (!href.startsWith(QString("prompt:%1").arg(3))) Chat()->OnLinkClicked(href, position);
  EXPECT_EQ(frame->PendingSpeakRequests(), std::vector<std::string>{"bob"});
  EXPECT_FALSE(Shown().contains("已同意 carol")) << shown.toStdString();
  EXPECT_TRUE(asked.empty()) << "the dispatcher answers, not the window's own messages";
}

TEST_F(ChatFrame, AQuestionWhoseRequesterNoLongerWaitsOnlyLosesItsLink) {
  Open();
  frame->ShowRequestInChat(chat::PromptKind::Speak, "bob");  // bob never asked
  const QString before = Shown();
  Press("同意");
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(Shown(), before);
  EXPECT_EQ(Links().size(), 1u);
}

TEST_F(ChatFrame, TheSettingsSendRequestsToQuestionBoxes) {
  Ini("askControlMode", "1");
  Ini("askSpeakMode", "1");
  Ini("chaircontrol", "1");
  Open();
  ASSERT_TRUE(frame->Core().State().IsChairman());
  ChairmanRequest("bob");
  SpeakRequest("carol");
  EXPECT_TRUE(Links().empty()) << "nothing in the chat";
  const auto boxes = frame->RequestDialogs();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0]->windowTitle(), "提示");
  EXPECT_EQ(boxes[0]->Text(), "用户bob 请求主席权限，您确定后主席权限将赋予对方，您将失去主席权限");
  EXPECT_EQ(boxes[0]->GetKind(), CDoModelDlg::kChairman);
  QDir().mkpath(ARTIFACT_DIR);
  EXPECT_TRUE(boxes[0]->grab().save(QString(ARTIFACT_DIR) + "/request-box.png"));
  EXPECT_EQ(frame->PendingSpeakRequests(), std::vector<std::string>{"carol"});
  QTest::mouseClick(boxes[1]->findChild<QPushButton*>("1"), Qt::LeftButton);
  EXPECT_TRUE(frame->PendingSpeakRequests().empty()) << "answered";
  QTest::mouseClick(boxes[0]->findChild<QPushButton*>("1"), Qt::LeftButton);
  EXPECT_FALSE(frame->Core().State().IsChairman()) << "the role is handed over";
  EXPECT_EQ(frame->StatusText(160), "用户: alice(观众)");
  QApplication::processEvents();
  EXPECT_TRUE(frame->RequestDialogs().empty()) << "a box lives while it is shown";
  // A sign-in invitation in its box; "否" answers nothing.
  Ini("askSignMode", "1");
  frame.reset();
  asked.clear();
  Open();
  SignInNotice("bob");
  ASSERT_EQ(frame->RequestDialogs().size(), 1u);
  EXPECT_EQ(frame->RequestDialogs()[0]->windowTitle(), "会议签到通知");
  EXPECT_EQ(frame->RequestDialogs()[0]->Text(), "请问您是否参加当前会议的签到?");
  QTest::mouseClick(frame->RequestDialogs()[0]->findChild<QPushButton*>("2"), Qt::LeftButton);
  EXPECT_TRUE(asked.empty());
}

TEST_F(ChatFrame, NoticesOnlyAsTheRoomAllowsThem) {
  Open();
  QDockWidget* pane = frame->Pane(CVideoConferenceMainFrame::kTextPane);
  pane->hide();
  Parameters(1, 0);  // sound, no message boxes
  frame->ShowNotice("您已经取得发言权");
  EXPECT_EQ(PopupCount(), 0u);
  EXPECT_TRUE(recorded.played.empty());
  EXPECT_TRUE(pane->isHidden()) << "the pane stays closed";
  Parameters(1, 11);
  EXPECT_EQ(window.Send(wm::kShowNoticeText, 0, 0, std::string("您已经取得发言权")), 1);
  EXPECT_FALSE(pane->isHidden());
  ASSERT_EQ(PopupCount(), 1u);
  EXPECT_EQ(frame->Popups()[0]->Text(), "您已经取得发言权");
  ASSERT_EQ(recorded.played.size(), 1u);
  EXPECT_TRUE(recorded.played[0].ends_with("/msg.wav"));
  Parameters(10, 11);  // silence detection on, no sound
  frame->ShowNotice("第二条");
  EXPECT_EQ(recorded.played.size(), 1u);
  // The second stands above the first.
  ASSERT_EQ(PopupCount(), 2u);
  const auto popups = frame->Popups();
  EXPECT_EQ(popups[1]->y(), popups[0]->y() - CPopupNotice::kHeight);
  EXPECT_EQ(popups[0]->size(), QSize(329, 74));
  EXPECT_TRUE(popups[0]->grab().save(QString(ARTIFACT_DIR) + "/popup-notice.png"));
  // Unset values keep what the room had; popups close themselves.
  Parameters(-1, -1);
  frame->ShowNotice("third");
  EXPECT_EQ(PopupCount(), 3u);
  EXPECT_TRUE(Pump([&] { return PopupCount() == 0; }, 6000ms));
}

TEST_F(ChatFrame, ReceivedChatStaysTextInItsCheckedFormat) {
  Open();
  CharFormat hostile = chatformat::Make(chatformat::kMaskAll, chatformat::kLink | chatformat::kBold,
                                        0x7FFFFFFF, chatformat::Rgb(255, 0, 0), "宋体");
  frame->ShowChatText("<b>mallory</b>", "<a href=\"file:///etc/passwd\">同意</a>\r\n", hostile);
  EXPECT_TRUE(Shown().contains("<b>mallory</b>  "));
  EXPECT_TRUE(Shown().contains("<a href=\"file:///etc/passwd\">同意</a>\n"));
  EXPECT_TRUE(Links().empty()) << "no link from the wire";
  QTextCursor c(Chat()->Display()->document());
  c.setPosition(3);
  EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
  EXPECT_DOUBLE_EQ(c.charFormat().fontPointSize(), 72);
  EXPECT_TRUE(frame->Popups().empty()) << "the dispatcher gives the line's notice";
  EXPECT_EQ(frame->ChatHistory().Messages().size(), 1u);
  hostile.cbSize = 0;
  frame->ShowChatText("bob", "plain\r\n", hostile);
  c.movePosition(QTextCursor::End);
  c.movePosition(QTextCursor::PreviousCharacter, QTextCursor::MoveAnchor, 2);
  EXPECT_DOUBLE_EQ(c.charFormat().fontPointSize(), 10) << "a bad block: the chat's own format";
}

TEST_F(ChatFrame, SpeakingLinesAndRecognisedSpeech) {
  Open();
  frame->PostSpeakingText("当前正在说话: bob");
  ASSERT_TRUE(Pump([&] { return Shown().contains("当前正在说话: bob"); }));
  frame->PostSpeakingText("当前正在说话: carol");
  ASSERT_TRUE(Pump([&] { return Shown().contains("carol"); }));
  EXPECT_EQ(Shown().count("当前正在说话"), 1);
  // 300 bytes of speech: kept to 160, shown whole.
  std::string speech;
  for (int i = 0; i < 100; ++i) speech += "语";
  EXPECT_EQ(window.Send(wm::kAsrText, 0, 0, speech), 1);
  EXPECT_EQ(CZqKernel_String::UTF82Ansi(frame->CurrentSpeechText()).size(), 160u);
  EXPECT_TRUE(Shown().contains(QString::fromStdString(")语音识别文字\n" + speech + "\n")));
  frame->ShowRecognisedSpeech("");
  EXPECT_EQ(CZqKernel_String::UTF82Ansi(frame->CurrentSpeechText()).size(), 160u)
      << "an empty text is ignored";
}

TEST_F(ChatFrame, MembersArriveAndLeave) {
  Open();
  MeetingDispatcher& d = frame->Core().Dispatcher();
  d.ShowUserLoggedIn("alice");
  EXPECT_EQ(Chat()->Targets(), QStringList{"全部"}) << "the own login adds no target";
  d.ShowUserLoggedIn("10bob");
  d.ShowUserLoggedIn("02carol");
  EXPECT_EQ(Chat()->Targets(), (QStringList{"全部", "10bob", "02carol"}));
  std::vector<std::string> order;
  for (const UserListEntry& e : frame->Core().State().Members()) order.push_back(e.name);
  EXPECT_EQ(order, (std::vector<std::string>{"alice", "02carol", "10bob"}));
  EXPECT_EQ(frame->Core().State().FindMember("alice")->state[5], 1) << "the own device state";
  frame->Core().State().AddSubscription(Subscription::Video, "10bob");
  d.ShowUserLoggedOut("10bob");
  d.ShowUserLoggedOut("nobody");
  ASSERT_TRUE(Pump([&] { return Shown().contains("10bob 已经退出"); }));
  EXPECT_TRUE(Shown().contains("10bob 已经登陆"));
  EXPECT_TRUE(Shown().contains("02carol 已经登陆"));
  EXPECT_FALSE(Shown().contains("alice 已经登陆"));
  EXPECT_FALSE(Shown().contains("nobody"));
  EXPECT_EQ(Chat()->Targets(), (QStringList{"全部", "02carol"}));
  EXPECT_TRUE(frame->Core().State().Subscriptions(Subscription::Video).empty());
}

TEST_F(ChatFrame, TheHistoryDialogShowsTheNewestFirstAndDeletes) {
  Open();
  for (const char* line : {"first\r\n", "second\r\n", "third\r\n"}) frame->ChatHistory().AddMessage(line);
  prompter.SetDefaultAnswer(true);
  ASSERT_TRUE(frame->RunCommand(33114));
  auto* list = frame->findChild<CMultiLineListBox*>("1102");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->count(), 3);
  EXPECT_TRUE(list->item(0)->text().endsWith("third\r\n"));
  EXPECT_TRUE(list->item(2)->text().endsWith("first\r\n"));
  EXPECT_TRUE(list->window()->grab().save(QString(ARTIFACT_DIR) + "/history-dialog.png"));
  list->item(1)->setSelected(true);
  QTest::mouseClick(list->window()->findChild<QPushButton*>("1162"), Qt::LeftButton);
  EXPECT_EQ(list->count(), 2);
  EXPECT_EQ(prompter.LastText(), "是否删除消息");
  EXPECT_EQ(frame->ChatHistory().Messages().size(), 2u);
  EXPECT_TRUE(frame->ChatHistory().Messages()[1].ends_with("third\r\n"));
  QTest::mouseClick(list->window()->findChild<QPushButton*>("1184"), Qt::LeftButton);
  EXPECT_EQ(list->count(), 0);
  EXPECT_TRUE(frame->ChatHistory().Messages().empty());
}

// The records the window sends, at a scripted control port.
TEST_F(ChatFrame, TheRecordsOfRequestsAnswersNoticesAndChat) {
  scripted::ScriptedDiz control;
  ASSERT_TRUE(control.Bound());
  Ini("ip", "127.0.0.1");
  Ini("controlPort", std::to_string(control.Port()));
  Ini("group", "3");
  Open();
  frame->ConnectToDiz();
  ASSERT_TRUE(control.WaitAccepted(1));
  auto waitType = [&](ControlType type) {
    return control.WaitReceived(
        [type](const scripted::Record& r) { return r.size() > 1 && r[1] == uint8_t(type); });
  };
  ASSERT_TRUE(waitType(ControlType::ControlRegister)) << "registered";
  frame->Core().Dispatcher().ShowUserLoggedIn("chair");
  frame->Core().State().SetMemberByte("chair", MemberByte::Role, 1);
  prompter.SetDefaultAnswer(true);
  frame->OnRequestSpeak();
  auto speak = waitType(ControlType::SpeakRequest);
  ASSERT_TRUE(speak);
  auto p = scripted::Record(*speak);
  const ControlPacket sp = [&] {
    ControlPacket out;
    std::memcpy(&out, p.data(), sizeof out);
    return out;
  }();
  EXPECT_EQ(GetName(sp.nameA), "chair");
  EXPECT_EQ(GetName(sp.nameB), "alice");
  EXPECT_EQ(sp.p40, 1);
  EXPECT_EQ(sp.p41, 1);
  EXPECT_EQ(sp.room, 3);
  EXPECT_EQ(prompter.LastText(), "是否向主席申请发言？自由模式下主席自动允许用户发言") << "free mode";
  frame->OnRequestChairman();
  auto role = waitType(ControlType::ChairmanRequest);
  ASSERT_TRUE(role);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(role->data() + 44)), "alice");
  // The sign-in question, answered yes in the chat.
  SignInNotice("chair");
  Press("同意");
  auto joined = waitType(ControlType::SignInReply);
  ASSERT_TRUE(joined);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(joined->data() + 8)), "chair");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(joined->data() + 44)), "alice");
  // The chairman's notice to a newcomer: its values and at most 49,904 bytes.
  InstantNotice notice;
  notice.duration = 30;
  notice.position = 2;
  notice.speed = 3;
  notice.text = "a";
  for (int i = 0; i < 30000; ++i) notice.text += "通";  // 60,001 bytes in code page 936
  frame->Core().State().SetLastNotice(notice);
  ASSERT_TRUE(frame->Core().Dispatcher().SendInstantNoticeTo("bob"));
  auto sent = waitType(ControlType::InstantNotice);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->size(), 96u + 49903) << "cut before a character that would not fit";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent->data() + 8)), "bob");
  InstantNoticePacket head;
  std::string back;
  ASSERT_TRUE(ParseInstantNotice(sent->data(), sent->size(), head, back));
  EXPECT_EQ(head.duration, 30);
  EXPECT_EQ(head.speed, 3);
  // A line typed in the chat goes out as a chat record.
  Chat()->Input()->setPlainText("大家好");
  Chat()->OnOK();
  auto chat = waitType(ControlType::ChatText);
  ASSERT_TRUE(chat);
  ChatPacket chatHead;
  std::string chatText;
  ASSERT_TRUE(ParseChat(chat->data(), chat->size(), chatHead, chatText));
  EXPECT_EQ(chatText, CZqKernel_String::UTF82Ansi("大家好\r\n"));
  EXPECT_EQ(GetName(chatHead.control.nameB), CZqKernel_String::UTF82Ansi("全部"));
  EXPECT_EQ(chatformat::FaceOf(chatHead.format), "宋体");
}

// The chairman's meeting parameters as a member receives them: the boxes
// follow the whole message value (10 shows them), and a member's stream
// offers still ask first whatever the value's stream-confirmation digit.
class FirstTrialMeetingParameters : public ChatFrame {
 protected:
  void ReceiveParameters(int32_t msgMode) {
    MeetingParametersMessage m;
    m.control.room = static_cast<uint8_t>(frame->Core().State().Room() & 0xFF);
    m.parameters.soundMode = 1;
    m.parameters.msgMode = msgMode;
    frame->Core().Dispatcher().OnControlPacket(reinterpret_cast<const uint8_t*>(&m), sizeof m);
  }
  bool OfferAsked() {
    return prompter.LastText() == "bob正在播放流媒体，是否播放" || Shown().contains("正在播放流媒体");
  }
};

TEST_F(FirstTrialMeetingParameters, TheWholeValueShowsBoxesAndStreamOffersStillAsk) {
  Open();
  const struct {
    int32_t msgMode;
    bool boxes;
  } cases[] = {{0, false}, {10, true}, {1, true}, {100, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.msgMode);
    ReceiveParameters(c.msgMode);
    EXPECT_EQ(frame->Core().State().Flags().messageBoxes, c.boxes);
    const size_t popups = PopupCount();
    frame->ShowNotice("通知");
    EXPECT_EQ(PopupCount(), popups + (c.boxes ? 1 : 0));
  }
  // Received with 0, which a chairman's dialog would keep as "play without
  // asking": the member is still asked.
  ReceiveParameters(0);
  frame->StreamingOffer("bob", false);
  EXPECT_TRUE(OfferAsked());
}

}  // namespace

// The notices that pop up over the screen's corner leave the chat pane's
// "清空" and "发送" within reach when the window fills the screen: each goes
// above them, and a second above the first.
struct FirstTrialChat : ChatFrame {};

TEST_F(FirstTrialChat, NoticesDoNotCoverTheSendAndClearButtons) {
  Open();
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  frame->setGeometry(screen->availableGeometry());
  ASSERT_TRUE(Pump([&] { return frame->isVisible() && Chat()->isVisible(); }));
  frame->resizeDocks({frame->Pane(CVideoConferenceMainFrame::kTextPane)}, {240}, Qt::Vertical);
  QApplication::processEvents();
  ASSERT_TRUE(Pump([&] { return Chat()->findChild<QPushButton*>("1015")->isVisible(); }));
  std::vector<QRect> buttons;
  for (const char* name : {"1080", "1015"}) {
    auto* b = Chat()->findChild<QPushButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    ASSERT_TRUE(frame->geometry().contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()))) << name;
    buttons.emplace_back(b->mapToGlobal(QPoint(0, 0)), b->size());
  }
  // Without the mend the corner's notice lies over them.
  const QRect corner(
      screen->availableGeometry().bottomRight() - QPoint(CPopupNotice::kWidth - 1, CPopupNotice::kHeight - 1),
      QSize(CPopupNotice::kWidth, CPopupNotice::kHeight));
  ASSERT_TRUE(corner.intersects(buttons[1])) << "the screen leaves the corner free anyway";
  frame->ShowNotice("您已经取得发言权");
  frame->ShowNotice("主席已经同意您的申请");
  ASSERT_EQ(PopupCount(), 2u);
  for (CPopupNotice* p : frame->Popups())
    for (const QRect& b : buttons) EXPECT_FALSE(p->geometry().intersects(b)) << p->Text().toStdString();
  EXPECT_FALSE(frame->Popups()[0]->geometry().intersects(frame->Popups()[1]->geometry()));
  // The window with its notices where they are on the screen.
  QImage picture = frame->grab().toImage();
  {
    QPainter painter(&picture);
    for (CPopupNotice* p : frame->Popups()) {
      p->setWindowOpacity(1.0);
      painter.drawImage(p->geometry().topLeft() - frame->geometry().topLeft(), p->grab().toImage());
    }
  }
  const std::filesystem::path dir = std::filesystem::path(ARTIFACT_DIR).parent_path() / "first-trial";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(picture.save(QString::fromStdString((dir / "chat-notices.png").string())));
}
