// The chat on Qt's offscreen platform: the CHARFORMAT codec both ways and
// with hostile blocks; the chat dialog against a host of the test's own:
// sending and its limits, received text that stays text, addresses that
// open and those that do not, answer links of every kind, stale and forged,
// the currently-speaking line. Its look is grabbed to PNG.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <cstring>

#include "client/content/CTextDlg.h"
#include "client/content/CharFormatCodec.h"
#include "client/content/rules/ChatFormat.h"
#include "client/content/rules/ChatHost.h"
#include "client/controls/CRichEditCtrlEx.h"
#include "kernel/CZqKernel_String.h"
#include "support/BuildPath.h"
#include "support/OffscreenApp.h"

using namespace chatformat;

namespace {

using testsupport::App;

std::string Image(const CharFormat& f) { return std::string(reinterpret_cast<const char*>(&f), sizeof f); }

TEST(CharFormatCodec, WireFormatsComeBackByteForByte) {
  App();
  CharFormat partial = Make(kMaskSize | kMaskFace, kBold | kItalic, 210, Rgb(1, 2, 3), "微软雅黑");
  CharFormat garbage = Make(kMaskAll, kUnderline | kAutoColour, 300, Rgb(9, 9, 9), "Arial");
  std::memcpy(garbage.szFaceName + 10, "junk", 4);  // bytes after the terminator
  garbage.pad[0] = 0x5A;
  garbage.bCharSet = 0;
  garbage.bPitchAndFamily = 0x22;
  CharFormat raised = Make(kMaskAll, kStrikeOut, 160, Rgb(0, 128, 0), "Noto Sans CJK SC");
  raised.yOffset = 40;
  CharFormat lowered = raised;
  lowered.yOffset = -40;
  const CharFormat cases[] = {
      Make(kMaskAll, kBold, 280, Rgb(255, 0, 0), "宋体"),
      Make(kMaskAll, kItalic | kUnderline | kStrikeOut, 180, Rgb(0, 0, 255), "Arial"),
      Make(kMaskAll, kAutoColour, 200, 0, "宋体"),
      partial,
      garbage,
      raised,
      lowered,
      Make(0, 0, 0, 0, ""),
      SystemFormat(),
      NormalFormat(),
      LinkFormat(),
  };
  for (const CharFormat& f : cases) {
    SCOPED_TRACE(FaceOf(f) + " " + std::to_string(f.yHeight));
    EXPECT_EQ(Image(charformat::FromQt(charformat::ToQt(f))), Image(f));
  }
}

TEST(CharFormatCodec, QtFormatsComeBackWithTheirAttributes) {
  App();
  struct Case {
    QString face;
    double points;
    bool bold, italic, underline, strike;
    QColor colour;  // invalid: automatic
  } cases[] = {
      {"宋体", 14, true, false, false, false, QColor(255, 0, 0)},
      {"Arial", 9, false, true, true, false, QColor(0, 0, 255)},
      {"Noto Sans CJK SC", 10.5, false, false, false, true, QColor(16, 87, 151)},
      {"宋体", 12, false, false, false, false, QColor()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face.toStdString());
    QTextCharFormat q;
    q.setFontFamilies(QStringList{c.face});
    q.setFontPointSize(c.points);
    q.setFontWeight(c.bold ? QFont::Bold : QFont::Normal);
    q.setFontItalic(c.italic);
    q.setFontUnderline(c.underline);
    q.setFontStrikeOut(c.strike);
    if (c.colour.isValid()) q.setForeground(c.colour);
    const CharFormat wire = charformat::FromQt(q);
    EXPECT_EQ(wire.cbSize, 60u);
    EXPECT_EQ(wire.dwMask, kMaskAll);
    EXPECT_EQ(wire.yHeight, static_cast<int32_t>(c.points * 20));
    EXPECT_EQ(FaceOf(wire), c.face.toStdString());
    EXPECT_EQ((wire.dwEffects & kAutoColour) != 0, !c.colour.isValid());
    const QTextCharFormat back = charformat::ToQt(wire);
    EXPECT_EQ(back.fontFamilies().toStringList(), QStringList{c.face});
    EXPECT_DOUBLE_EQ(back.fontPointSize(), c.points);
    EXPECT_EQ(back.fontWeight() >= QFont::Bold, c.bold);
    EXPECT_EQ(back.fontItalic(), c.italic);
    EXPECT_EQ(back.fontUnderline(), c.underline);
    EXPECT_EQ(back.fontStrikeOut(), c.strike);
    EXPECT_EQ(back.hasProperty(QTextFormat::ForegroundBrush), c.colour.isValid());
    if (c.colour.isValid()) {
      EXPECT_EQ(back.foreground().color(), c.colour);
    }
  }
  // A format Qt leaves bare is the display's normal "宋体" at 10 points.
  const CharFormat bare = charformat::FromQt(QTextCharFormat());
  EXPECT_EQ(FaceOf(bare), "宋体");
  EXPECT_EQ(bare.yHeight, 200);
}

TEST(CharFormatCodec, HostileBlocksAreCheckedIntoHarmlessFormats) {
  App();
  CharFormat f = Make(kMaskAll, kLink | kProtected | kBold, 0x7FFFFFF0, Rgb(255, 0, 0), "宋体");
  const std::optional<CharFormat> checked = CheckReceived(f);
  ASSERT_TRUE(checked);
  const QTextCharFormat q = charformat::ToQt(*checked);
  EXPECT_FALSE(q.isAnchor());
  EXPECT_DOUBLE_EQ(q.fontPointSize(), 72);
  EXPECT_EQ(q.fontWeight(), QFont::Bold);
  f.cbSize = 0;
  EXPECT_FALSE(CheckReceived(f));
}

// A host that keeps what the dialog asks of it.
struct FakeHost : ChatHost {
  std::vector<std::vector<uint8_t>> records;
  std::vector<std::string> history, systemTexts, opened, shownPrompts;
  std::vector<chat::Prompt> agreed;
  std::map<int, chat::Prompt> prompts;
  bool systemMessagesOn = true;
  int fileCommands = 0;

  std::string OwnUserName() override { return "alice"; }
  // The record the window's core builds and sends for what the dialog hands on.
  bool SendChat(const std::string& target, const std::string& text, const CharFormat& format) override {
    records.push_back(chat::MakeChatRecord(OwnUserName(), target, format, text));
    return true;
  }
  void AddToHistory(const std::string& line) override { history.push_back(line); }
  void ShowSystemText(const std::string& text) override { systemTexts.push_back(text); }
  void SetSystemMessagesOn(bool on) override { systemMessagesOn = on; }
  void SendFileCommand() override { ++fileCommands; }
  void OpenUrl(const std::string& url) override { opened.push_back(url); }
  std::optional<chat::Prompt> TakePrompt(int id) override {
    auto it = prompts.find(id);
    if (it == prompts.end()) return std::nullopt;
    chat::Prompt p = it->second;
    prompts.erase(it);
    return p;
  }
  void ShowQueuedPrompt(const chat::Prompt& p) override { shownPrompts.push_back(p.text); }
  void PromptAgreed(const chat::Prompt& p) override { agreed.push_back(p); }
};

struct DialogFixture : ::testing::Test {
  FakeHost host;
  std::unique_ptr<CTextDlg> dialog;
  void SetUp() override {
    App();
    dialog = std::make_unique<CTextDlg>(host, nullptr, [] { return std::time_t{1'700'000'000}; });
    dialog->resize(900, 220);
    dialog->show();
  }
  QString Shown() const { return dialog->Display()->toPlainText(); }
  // Every link of the display: target and the position of its middle.
  std::vector<std::pair<QString, int>> Links() const {
    std::vector<std::pair<QString, int>> out;
    for (QTextBlock b = dialog->Display()->document()->begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isAnchor() && !it.fragment().charFormat().anchorHref().isEmpty())
          out.emplace_back(it.fragment().charFormat().anchorHref(),
                           it.fragment().position() + it.fragment().length() / 2);
    return out;
  }
  void Type(const QString& text, const QString& target = "全部") {
    dialog->Target()->setEditText(target);
    dialog->Input()->setPlainText(text);
  }
};

TEST_F(DialogFixture, SendingBuildsTheRecordFromTheInputsFormat) {
  QTextCharFormat red;
  red.setFontFamilies(QStringList{"宋体"});
  red.setFontPointSize(14);
  red.setFontWeight(QFont::Bold);
  red.setForeground(QColor(255, 0, 0));
  dialog->Input()->SetDefaultCharFormat(red);
  dialog->Target()->setEditText("全部");
  QTest::keyClicks(dialog->Input(), "hello");
  QTest::keyClick(dialog->Input(), Qt::Key_Return);
  ASSERT_EQ(host.records.size(), 1u);
  const std::vector<uint8_t>& r = host.records[0];
  CharFormat sent;
  std::memcpy(&sent, &r[76], sizeof sent);
  EXPECT_EQ(FaceOf(sent), "宋体");
  EXPECT_EQ(sent.yHeight, 280);
  EXPECT_EQ(sent.crTextColor, Rgb(255, 0, 0));
  EXPECT_EQ(sent.dwEffects & (kBold | kAutoColour), kBold);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[136])), "hello\r\n");
  const std::string line = "alice  " + chat::TimeText(1'700'000'000) + "\r\nhello\r\n";
  EXPECT_EQ(host.history, std::vector<std::string>{line}) << "a line to everybody is stored";
  EXPECT_TRUE(Shown().endsWith("\nhello\n"));
  EXPECT_TRUE(dialog->Input()->toPlainText().isEmpty());
  // The input keeps its format for the next line; a line to one member is
  // sent but not stored.
  Type("to bob", "bob");
  QTest::mouseClick(dialog->findChild<QPushButton*>("1015"), Qt::LeftButton);
  ASSERT_EQ(host.records.size(), 2u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&host.records[1][44])), "bob");
  std::memcpy(&sent, &host.records[1][76], sizeof sent);
  EXPECT_EQ(sent.yHeight, 280);
  EXPECT_EQ(host.history.size(), 1u);
}

TEST_F(DialogFixture, TooLongInputsAndTargetsSendNothingAndKeepTheInput) {
  struct Case {
    QString text, target;
    bool sent;
  } cases[] = {
      {QString(9863, 'a'), "全部", true},
      {QString(9864, 'a'), "全部", false},
      {"hi", QString(29, 'b'), true},
      {"hi", QString(30, 'b'), false},
      {"", "全部", false},
      {"hi", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.text.size()) + " " + std::to_string(c.target.size()));
    const size_t records = host.records.size(), texts = host.systemTexts.size();
    Type(c.text, c.target);
    dialog->OnOK();
    EXPECT_EQ(host.records.size(), records + (c.sent ? 1 : 0));
    EXPECT_EQ(dialog->Input()->toPlainText().isEmpty(), c.sent || c.text.isEmpty());
    const bool told = !c.sent && !c.text.isEmpty() && !c.target.isEmpty();
    EXPECT_EQ(host.systemTexts.size(), texts + (told ? 1 : 0)) << "a refusal says why";
  }
  ASSERT_FALSE(host.records.empty());
  EXPECT_EQ(host.records[0].size(), 136u + 9863 + 2 + 1);
}

TEST_F(DialogFixture, ReceivedTextStaysTextAndOnlyWebAddressesOpen) {
  dialog->AppendToDisplay("bob  10:00:00\r\n<a href=\"file:///etc/passwd\">click</a> <b>x</b>\r\n",
                          NormalFormat());
  EXPECT_TRUE(Shown().contains("<a href=\"file:///etc/passwd\">click</a> <b>x</b>"));
  EXPECT_TRUE(Links().empty()) << "markup is never parsed";
  dialog->AppendToDisplay("see http://example.com/a?b=1, www.example.org and file:///etc/passwd\r\n",
                          NormalFormat());
  const auto links = Links();
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].first, "http://example.com/a?b=1");
  EXPECT_EQ(links[1].first, "www.example.org");
  // A real click on the first address.
  QTextCursor at(dialog->Display()->document());
  at.setPosition(links[0].second);
  const QPoint point = dialog->Display()->cursorRect(at).center();
  QTest::mouseClick(dialog->Display()->viewport(), Qt::LeftButton, {}, point);
  dialog->OnLinkClicked(links[1].first, links[1].second);
  EXPECT_EQ(host.opened, (std::vector<std::string>{"http://example.com/a?b=1", "http://www.example.org"}));
  // Links that could exist only by forgery open nothing.
  for (const char* forged : {"file:///etc/passwd", "/etc/passwd", "javascript:alert(1)", "prompt:99:agree"})
    dialog->OnLinkClicked(forged, 0);
  EXPECT_EQ(host.opened.size(), 2u);
  EXPECT_TRUE(host.agreed.empty());
}

TEST_F(DialogFixture, AnswerLinksActOnTheirQuestionOnce) {
  using chat::Answer;
  using chat::PromptKind;
  struct Case {
    PromptKind kind;
    Answer answer;
    const char* verdict;
    bool agreed;
  } cases[] = {
      {PromptKind::Speak, Answer::Agree, "已同意 bob 的发言申请", true},
      {PromptKind::Chairman, Answer::Disagree, "已拒绝 bob 的主席权限申请", false},
      {PromptKind::SignIn, Answer::Agree, "已参加 bob 发起的会议签到", true},
      {PromptKind::Stream, Answer::Agree, "已同意播放 bob 的流媒体", true},
      {PromptKind::Download, Answer::Receive, "已开始接收文件 bob", true},
  };
  int id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.verdict);
    const chat::Prompt p{id++, c.kind, "bob", chat::PromptText(c.kind, "bob"), false};
    host.prompts[p.id] = p;
    if (c.kind == PromptKind::Download)
      dialog->SetFileOfferPending(true);
    else
      dialog->SetPromptShown(true);
    dialog->AppendQuestion(p);
    const auto links = Links();
    ASSERT_EQ(links.size(), c.kind == PromptKind::Download ? 1u : 2u);
    const auto& clicked = c.answer == Answer::Disagree ? links[1] : links[0];
    const size_t agreed = host.agreed.size();
    dialog->OnLinkClicked(clicked.first, clicked.second);
    EXPECT_TRUE(Shown().endsWith(QString::fromUtf8(c.verdict) + "\n")) << Shown().toStdString();
    EXPECT_EQ(host.agreed.size(), agreed + (c.agreed ? 1 : 0));
    EXPECT_FALSE(dialog->Busy());
    // The clicked link is a link no more; its neighbour is stale: pressing it
    // changes nothing but the link.
    const auto left = Links();
    EXPECT_EQ(left.size(), links.size() - 1);
    const QString before = Shown();
    for (const auto& l : left) dialog->OnLinkClicked(l.first, l.second);
    EXPECT_EQ(Shown(), before);
    EXPECT_TRUE(Links().empty());
    EXPECT_EQ(host.agreed.size(), agreed + (c.agreed ? 1 : 0));
  }
  // A link that carries an id nobody asked: removed, nothing done.
  dialog->AppendQuestion({99, PromptKind::Chairman, "mallory", "用户mallory 请求主席权限", false});
  const auto forged = Links();
  ASSERT_EQ(forged.size(), 2u);
  dialog->OnLinkClicked(forged[0].first, forged[0].second);
  EXPECT_EQ(host.agreed.size(), 4u);
  EXPECT_FALSE(Shown().endsWith("已同意 mallory 的主席权限申请\n"));
}

TEST_F(DialogFixture, AnsweringShowsTheNextQueuedQuestion) {
  const chat::Prompt first{1, chat::PromptKind::Speak, "bob", "用户bob 请求发言，是否同意？", false};
  const chat::Prompt second{2, chat::PromptKind::Speak, "carol", "用户carol 请求发言，是否同意？", false};
  host.prompts = {{1, first}, {2, second}};
  dialog->SetPromptShown(true);
  dialog->AppendQuestion(first);
  dialog->QueuePrompt(second);
  EXPECT_TRUE(dialog->Busy());
  EXPECT_FALSE(dialog->UpdateSpeakingLine("当前正在说话: bob")) << "busy: the speaking line waits";
  const auto links = Links();
  dialog->OnLinkClicked(links[1].first, links[1].second);
  EXPECT_EQ(host.shownPrompts, std::vector<std::string>{second.text});
  EXPECT_TRUE(dialog->PromptShown()) << "the next question waits now";
  EXPECT_EQ(dialog->QueuedPrompts(), 0u);
  EXPECT_TRUE(host.agreed.empty());
}

TEST_F(DialogFixture, TheWaitingQuestionMovesBelowLaterLines) {
  const chat::Prompt p{1, chat::PromptKind::Chairman, "bob",
                       chat::PromptText(chat::PromptKind::Chairman, "bob")};
  host.prompts[1] = p;
  dialog->SetPromptShown(true);
  dialog->AppendQuestion(p);
  dialog->AppendToDisplay("(10:00:00)系统消息\r\nlater\r\n", SystemFormat());
  const std::optional<chat::Prompt> taken = dialog->TakePendingQuestion();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->id, 1);
  EXPECT_FALSE(Shown().contains("请求主席权限"));
  dialog->AppendQuestion(*taken);
  EXPECT_LT(Shown().indexOf("later"), Shown().indexOf("请求主席权限"));
  EXPECT_TRUE(Shown().endsWith("同意        不同意\n"));
  dialog->SetPromptShown(false);
  EXPECT_FALSE(dialog->TakePendingQuestion()) << "nothing waits once answered";
}

TEST_F(DialogFixture, OneCurrentlySpeakingLineAtTheBottom) {
  dialog->AppendToDisplay("(10:00:00)系统消息\r\nfirst\r\n", SystemFormat());
  ASSERT_TRUE(dialog->UpdateSpeakingLine("当前正在说话: bob"));
  EXPECT_TRUE(Shown().endsWith("first\n当前正在说话: bob\n"));
  const QString once = Shown();
  dialog->UpdateSpeakingLine("  当前正在说话: bob ");
  EXPECT_EQ(Shown(), once) << "the same text, already shown: unchanged";
  dialog->UpdateSpeakingLine("当前正在说话: bob carol");
  EXPECT_TRUE(Shown().endsWith("first\n当前正在说话: bob carol\n"));
  EXPECT_EQ(Shown().count("当前正在说话"), 1);
  dialog->AppendToDisplay("alice  10:00:01\r\nhi\r\n", NormalFormat());
  dialog->UpdateSpeakingLine("当前正在说话: carol");
  EXPECT_TRUE(Shown().endsWith("hi\n当前正在说话: carol\n")) << Shown().toStdString();
  EXPECT_EQ(Shown().count("当前正在说话"), 1);
  dialog->UpdateSpeakingLine("");
  EXPECT_TRUE(Shown().endsWith("hi\n"));
  EXPECT_FALSE(Shown().contains("当前正在说话"));
}

TEST_F(DialogFixture, ControlsAndTheirLook) {
  EXPECT_EQ(dialog->Targets(), QStringList{"全部"});
  dialog->AddTarget("bob");
  dialog->AddTarget("bob");
  dialog->AddTarget("carol");
  dialog->Target()->setCurrentIndex(1);
  dialog->RemoveTarget("bob");
  EXPECT_EQ(dialog->Targets(), (QStringList{"全部", "carol"}));
  EXPECT_EQ(dialog->Target()->currentText(), "carol") << "the last target is chosen";
  // Another member's leaving keeps the choice, whichever it is.
  for (const char* chosen : {"全部", "carol"}) {
    dialog->AddTarget("dave");
    dialog->AddTarget("erin");
    dialog->Target()->setCurrentIndex(dialog->Target()->findText(chosen));
    dialog->RemoveTarget("dave");
    dialog->RemoveTarget("erin");
    EXPECT_EQ(dialog->Target()->currentText(), chosen) << "after others left";
  }
  QTest::mouseClick(dialog->findChild<QWidget*>("1271"), Qt::LeftButton);
  EXPECT_EQ(host.fileCommands, 1);
  dialog->findChild<QCheckBox*>("1098")->click();
  EXPECT_FALSE(host.systemMessagesOn);
  // Typing into the display types into the input.
  dialog->Display()->setFocus();
  QTest::keyClicks(dialog->Display(), "xy");
  EXPECT_EQ(dialog->Input()->toPlainText(), "xy");

  dialog->AppendToDisplay("alice  10:00:00\r\n你好，http://example.com\r\n",
                          Make(kMaskAll, kBold, 280, Rgb(255, 0, 0), "宋体"));
  dialog->AppendToDisplay(chat::SystemLine(1'700'000'000, "bob 已经登陆"), SystemFormat());
  host.prompts[5] = {5, chat::PromptKind::Speak, "bob", "用户bob 请求发言，是否同意？"};
  dialog->SetPromptShown(true);
  dialog->AppendQuestion(host.prompts[5]);
  QDir().mkpath(ARTIFACT_DIR);
  EXPECT_TRUE(dialog->grab().save(QString(ARTIFACT_DIR) + "/chat-dialog.png"));
  QTest::mouseClick(dialog->findChild<QPushButton*>("1080"), Qt::LeftButton);
  EXPECT_TRUE(Shown().isEmpty());
  EXPECT_FALSE(dialog->TakePendingQuestion()) << "the cleared display holds no question";
}

}  // namespace
