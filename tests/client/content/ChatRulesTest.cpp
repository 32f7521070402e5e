// The chat's rules without a window: the check of a received format, what a
// line may hold and the record it goes in, the questions' texts and links,
// the addresses that may open, the dialog's layout, the history file, the
// members' order and the popup notices' stacking.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "client/content/rules/CChatHistory.h"
#include "client/content/rules/ChatFormat.h"
#include "client/content/rules/ChatRules.h"
#include "client/core/MeetingState.h"
#include "client/shell/rules/FrameRules.h"
#include "kernel/CZqKernel_String.h"
#include "support/TestSupport.h"

using namespace chatformat;

namespace {

std::string Gbk(const std::string& utf8) { return CZqKernel_String::UTF82Ansi(utf8); }

CharFormat Red14Bold() { return Make(kMaskAll, kBold, 280, Rgb(255, 0, 0), "宋体"); }

TEST(ReceivedFormat, IsCheckedBeforeUse) {
  struct Case {
    const char* name;
    std::function<void(CharFormat&)> change;
    bool accepted;
    std::function<void(const CharFormat&)> check;
  };
  const std::string longFace = Gbk("宋体宋体宋体宋体宋体宋体宋体宋体");  // 32 bytes, no terminator
  const Case cases[] = {
      {"good", [](CharFormat&) {}, true, nullptr},
      {"size 0", [](CharFormat& f) { f.cbSize = 0; }, false, nullptr},
      {"size 84", [](CharFormat& f) { f.cbSize = 84; }, false, nullptr},
      {"link effect", [](CharFormat& f) { f.dwEffects |= kLink | kProtected; }, true,
       [](const CharFormat& f) {
         EXPECT_EQ(f.dwEffects & (kLink | kProtected), 0u);
         EXPECT_EQ(f.dwEffects & kBold, kBold);
       }},
      {"unterminated face",
       [&](CharFormat& f) { std::memcpy(f.szFaceName, longFace.data(), sizeof f.szFaceName); }, true,
       [](const CharFormat& f) {
         EXPECT_EQ(FaceOf(f), "宋体宋体宋体宋体宋体宋体宋体宋");  // 30 whole bytes of 31
         EXPECT_TRUE(f.dwMask & kMaskFace);
       }},
      {"face not GBK", [](CharFormat& f) { std::memcpy(f.szFaceName, "\xFF\xFF\x81", 4); }, true,
       [](const CharFormat& f) {
         EXPECT_FALSE(f.dwMask & kMaskFace);
         EXPECT_EQ(f.szFaceName[0], 0);
       }},
      {"huge height", [](CharFormat& f) { f.yHeight = 0x7FFFFFFF; }, true,
       [](const CharFormat& f) { EXPECT_EQ(f.yHeight, kMaxTwips); }},
      {"negative height", [](CharFormat& f) { f.yHeight = -5; }, true,
       [](const CharFormat& f) { EXPECT_EQ(f.yHeight, kMinTwips); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CharFormat f = Red14Bold();
    c.change(f);
    const std::optional<CharFormat> checked = CheckReceived(f);
    ASSERT_EQ(checked.has_value(), c.accepted);
    if (checked && c.check) c.check(*checked);
  }
  const CharFormat good = Red14Bold();
  const CharFormat passed = *CheckReceived(good);
  EXPECT_EQ(std::memcmp(&passed, &good, sizeof good), 0) << "a good format passes unchanged";
}

TEST(ChatSend, LimitsCountGbkBytes) {
  struct Case {
    std::string text, target;
    chat::SendCheck result;
  } cases[] = {
      {std::string(9863, 'a'), "全部", chat::SendCheck::Ok},
      {std::string(9864, 'a'), "全部", chat::SendCheck::TextTooLong},
      {[] {
         std::string s;
         for (int i = 0; i < 4931; ++i) s += "中";
         return s + "a";
       }(),
       "全部", chat::SendCheck::Ok},  // 9,863 bytes in code page 936, 14,794 in UTF-8
      {std::string(9863, 'a') + "中", "全部", chat::SendCheck::TextTooLong},
      {"hi", std::string(29, 'b'), chat::SendCheck::Ok},
      {"hi", std::string(30, 'b'), chat::SendCheck::TargetTooLong},
      {"hi", "会议室会议室会议室会议室会议", chat::SendCheck::Ok},               // 28 bytes
      {"hi", "会议室会议室会议室会议室会议室", chat::SendCheck::TargetTooLong},  // 30 bytes
      {"", "全部", chat::SendCheck::Empty},
      {"hi", "", chat::SendCheck::NoTarget},
  };
  for (const Case& c : cases)
    EXPECT_EQ(chat::CheckSend(c.text, c.target), c.result) << c.text.size() << " " << c.target;
  EXPECT_FALSE(chat::RefusalText(chat::SendCheck::TextTooLong).empty());
  EXPECT_FALSE(chat::RefusalText(chat::SendCheck::TargetTooLong).empty());
  EXPECT_TRUE(chat::RefusalText(chat::SendCheck::Empty).empty());
}

TEST(ChatRecord, IsTheHeadTheFormatAndTheTextWithItsLineBreak) {
  const CharFormat format = Red14Bold();
  const std::vector<uint8_t> r = chat::MakeChatRecord("alice", "bob", format, "你好😀");
  const std::string text = Gbk("你好") + "?\r\n";
  ASSERT_EQ(r.size(), 136 + text.size() + 1);
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(r[1], 3);
  EXPECT_EQ(r[42], 0) << "the whole head is zeroed: the room byte too";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[8])), "alice");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[44])), "bob");
  EXPECT_EQ(std::memcmp(&r[76], &format, 60), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[136]), text.size()), text);
  EXPECT_EQ(r.back(), 0);
  ChatPacket head;
  std::string back;
  ASSERT_TRUE(ParseChat(r.data(), r.size(), head, back));
  EXPECT_EQ(back, text);
  for (size_t i : {2u, 3u, 4u, 5u, 6u, 7u, 38u, 39u, 40u, 41u, 43u, 74u, 75u}) EXPECT_EQ(r[i], 0) << i;
}

TEST(ChatTexts, QuestionsVerdictsAndLinks) {
  using chat::Answer;
  using chat::PromptKind;
  struct Case {
    PromptKind kind;
    bool music;
    const char* question;
    Answer answer;
    const char* verdict;
  } cases[] = {
      {PromptKind::Speak, false, "用户bob 请求发言，是否同意？", Answer::Agree, "已同意 bob 的发言申请"},
      {PromptKind::Speak, false, "用户bob 请求发言，是否同意？", Answer::Disagree, "已拒绝 bob 的发言申请"},
      {PromptKind::Chairman, false,
       "用户bob 请求主席权限，您同意后主席权限将赋予对方，您将失去主席权限，是否同意？", Answer::Agree,
       "已同意 bob 的主席权限申请"},
      {PromptKind::SignIn, false, "用户bob 发起会议签到，是否参加？", Answer::Agree,
       "已参加 bob 发起的会议签到"},
      {PromptKind::SignIn, false, "用户bob 发起会议签到，是否参加？", Answer::Disagree,
       "已拒绝 bob 发起的会议签到"},
      {PromptKind::Stream, false, "用户bob 正在播放流媒体，是否播放？", Answer::Agree,
       "已同意播放 bob 的流媒体"},
      {PromptKind::Stream, true, "用户bob 正在播放会议背景音乐，是否播放？", Answer::Disagree,
       "已拒绝播放 bob 的流媒体"},
      {PromptKind::Download, false, "文件bob 需要下载", Answer::Receive, "已开始接收文件 bob"},
      {PromptKind::Download, false, "文件bob 需要下载", Answer::Disagree, "已拒绝文件 bob"},
  };
  for (const Case& c : cases) {
    const chat::Prompt p{7, c.kind, "bob", chat::PromptText(c.kind, "bob", c.music), c.music};
    EXPECT_EQ(p.text, c.question);
    EXPECT_EQ(chat::VerdictText(p, c.answer), c.verdict);
  }
  for (Answer a : {Answer::Agree, Answer::Disagree, Answer::Receive}) {
    const auto link = chat::ParsePromptHref(chat::PromptHref(1234, a));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->id, 1234);
    EXPECT_EQ(link->answer, a);
  }
  for (const char* forged : {"prompt:", "prompt:x:agree", "prompt:1:", "prompt::agree", "prompt:1:yes",
                             "prompt:12345678901:agree", "http://prompt:1:agree", "同意"})
    EXPECT_FALSE(chat::ParsePromptHref(forged)) << forged;
  EXPECT_EQ(chat::SystemLine(0, "x").substr(0, 1), "(");
  EXPECT_NE(chat::SystemLine(0, "x").find(")系统消息\r\nx\r\n"), std::string::npos);
}

TEST(ChatLinks, OnlyHttpAndHttpsOpen) {
  struct Case {
    const char* link;
    const char* opened;  // nullptr: refused
  } cases[] = {
      {"http://example.com/a?b=1", "http://example.com/a?b=1"},
      {"HTTPS://example.com", "HTTPS://example.com"},
      {"www.example.com", "http://www.example.com"},
      {"file:///etc/passwd", nullptr},
      {"/etc/passwd", nullptr},
      {"C:\\Windows\\system32\\calc.exe", nullptr},
      {"javascript:alert(1)", nullptr},
      {"ftp://example.com", nullptr},
      {"http://", nullptr},
      {"http://a b", nullptr},
      {"http://a\nb", nullptr},
      {"mailto:a@b", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> url = chat::OpenableUrl(c.link);
    EXPECT_EQ(url.has_value(), c.opened != nullptr) << c.link;
    if (url && c.opened) {
      EXPECT_EQ(*url, c.opened);
    }
  }
}

TEST(ChatLayout, PlacesTheControlsByTheDialogsSize) {
  const chat::ChatLayout l = chat::ComputeChatLayout(1500, 200, 1);
  EXPECT_EQ(l.display, (chat::Rect{0, 0, 1500, 170}));
  EXPECT_EQ(l.label, (chat::Rect{0, 178, 103, 22}));
  EXPECT_EQ(l.target, (chat::Rect{110, 175, 300, 122}));
  EXPECT_EQ(l.input, (chat::Rect{410, 175, 518, 20}));  // 720 - 180 - 22
  EXPECT_EQ(l.fileButton, (chat::Rect{928, 175, 22, 20}));
  EXPECT_EQ(l.systemMessages, (chat::Rect{955, 175, 180, 20}));
  EXPECT_EQ(l.font, (chat::Rect{1135, 175, 90, 22}));
  EXPECT_EQ(l.clear, (chat::Rect{1225, 175, 90, 22}));
  EXPECT_EQ(l.send, (chat::Rect{1315, 175, 166, 22}));
  EXPECT_EQ(chat::ComputeChatLayout(1500, 200, 0), l) << "a factor of 0 counts as 1";
}

TEST(LossyText, KeepsWhatConverts) {
  EXPECT_EQ(CZqKernel_String::UTF82AnsiLossy("a中😀b"), "a" + Gbk("中") + "?b");
  EXPECT_EQ(CZqKernel_String::Ansi2UTF8Lossy("a" + Gbk("中") + "\xFF" + "b"), "a中?b");
  EXPECT_EQ(CZqKernel_String::UTF82AnsiLossy(""), "");
}

struct HistoryFixture : ::testing::Test {
  testsupport::TempDir dir;
  std::string path = (dir / "chatMessage.xml").string();
  std::time_t now = 1'700'000'000;
  CChatHistory history{path, [this] { return now; }};
  std::string date = chat::DateText(now);
};

TEST_F(HistoryFixture, UsersKeepTheirOwnMessagesInCodePage936) {
  history.CreateFile();
  history.SetUser("alice");
  history.AddMessage("alice  10:00:00\r\n你好\r\n");
  history.SetUser("bob");
  history.AddMessage("bob  10:00:01\r\nhi\r\n");
  EXPECT_EQ(history.Messages(), std::vector<std::string>{date + "bob  10:00:01\r\nhi\r\n"});
  history.SetUser("alice");
  EXPECT_EQ(history.Messages(), std::vector<std::string>{date + "alice  10:00:00\r\n你好\r\n"});
  ASSERT_TRUE(history.Flush());
  const std::string file = testsupport::readFile(path);
  EXPECT_NE(file.find(Gbk("你好")), std::string::npos) << "stored in code page 936";
  EXPECT_EQ(file.find("你好"), std::string::npos);
  EXPECT_LT(file.find("NAME=\"alice\""), file.find("NAME=\"bob\"")) << "new users after the others";
  // A user logging in again changes nothing.
  history.SetUser("bob");
  ASSERT_TRUE(history.Flush());
  EXPECT_EQ(testsupport::readFile(path), file);
  // A later start reads what this one kept.
  CChatHistory again{path, [this] { return now; }};
  again.SetUser("alice");
  EXPECT_EQ(again.Messages(), std::vector<std::string>{date + "alice  10:00:00\r\n你好\r\n"});
}

TEST_F(HistoryFixture, DeletesTheOlderOfTwoEqualTextsThenAll) {
  history.CreateFile();
  history.SetUser("alice");
  for (const char* t : {"one\r\n", "same\r\n", "two\r\n", "same\r\n"}) {
    history.AddMessage(t);
    ++now;  // the same date
  }
  history.DeleteMessage(date + "same\r\n");
  EXPECT_EQ(history.Messages(),
            (std::vector<std::string>{date + "one\r\n", date + "two\r\n", date + "same\r\n"}));
  history.DeleteMessage(date + "missing\r\n");
  EXPECT_EQ(history.Messages().size(), 3u);
  history.DeleteAllMessages();
  EXPECT_TRUE(history.Messages().empty());
  history.AddMessage("after\r\n");
  EXPECT_EQ(history.Messages(), std::vector<std::string>{date + "after\r\n"});
}

TEST_F(HistoryFixture, ADamagedFileIsLeftAlone) {
  const std::string damaged = "<chatMessage><ITEM><USER NAME=\"alice\"><MESSAGE TXT=\"x";
  testsupport::writeFile(path, damaged);
  history.CreateFile();  // it can be opened: not replaced
  history.SetUser("alice");
  history.AddMessage("lost\r\n");
  history.DeleteMessage("x");
  history.DeleteAllMessages();
  EXPECT_TRUE(history.Messages().empty());
  EXPECT_TRUE(history.Flush());
  EXPECT_EQ(testsupport::readFile(path), damaged);
  // A missing TXT reads as empty; nothing else is stored.
  testsupport::writeFile(path,
                         "<chatMessage><ITEM><USER NAME=\"alice\"><MESSAGE/></USER></ITEM></chatMessage>");
  CChatHistory later{path, [this] { return now; }};
  later.SetUser("alice");
  EXPECT_EQ(later.Messages(), std::vector<std::string>{""});
}

TEST_F(HistoryFixture, WithoutTheUsersElementNothingIsStored) {
  history.CreateFile();
  history.AddMessage("nobody\r\n");  // no current user yet
  history.SetUser("alice");
  EXPECT_TRUE(history.Messages().empty());
  std::filesystem::remove(path);
  history.AddMessage("no file\r\n");
  EXPECT_TRUE(history.Flush());
  EXPECT_FALSE(std::filesystem::exists(path)) << "a file removed while the program runs stays removed";
  history.CreateFile();
  EXPECT_TRUE(history.Messages().empty()) << "a new file has no users";
}

// The program killed while it chats: every line added a second before the
// kill is in the file, and the file is whole (the lines after the last
// write may be missing, never a part of one).
TEST_F(HistoryFixture, AProgramKilledWhileItChatsLeavesEveryLineOfASecondAgo) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const testsupport::ParentTie tie;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    tie.InChild();
    ::close(report[0]);
    CChatHistory own{path};
    own.CreateFile();
    own.SetUser("alice");
    for (uint32_t n = 0;; ++n) {
      own.AddMessage("line " + std::to_string(n) + "\r\n");
      if (::write(report[1], &n, sizeof n) != sizeof n) ::_exit(1);
      ::usleep(2000);
    }
  }
  ::close(report[1]);
  using Clock = std::chrono::steady_clock;
  std::vector<Clock::time_point> added;  // when each line was reported
  const auto start = Clock::now();
  uint32_t n = 0;
  while (Clock::now() - start < std::chrono::milliseconds(1500) &&
         ::read(report[0], &n, sizeof n) == sizeof n)
    added.push_back(Clock::now());
  ::kill(child, SIGKILL);
  const auto killed = Clock::now();
  ::waitpid(child, nullptr, 0);
  ::close(report[0]);
  ASSERT_GT(added.size(), 100u);

  CChatHistory after{path};
  after.SetUser("alice");
  const std::vector<std::string> kept = after.Messages();
  size_t due = 0;  // the lines reported more than a second before the kill
  while (due < added.size() && killed - added[due] > std::chrono::seconds(1)) ++due;
  EXPECT_GE(kept.size(), due) << "lines of a second ago are on disk";
  for (size_t i = 0; i < kept.size(); ++i)
    ASSERT_TRUE(kept[i].ends_with("line " + std::to_string(i) + "\r\n")) << "line " << i << ": " << kept[i];
}

// Lines reach the file by themselves, a burst of them in few writes, and a
// store that goes away writes what it held.
TEST_F(HistoryFixture, LinesReachTheFileWithoutAFlush) {
  history.CreateFile();
  history.SetUser("alice");
  for (int i = 0; i < 200; ++i) history.AddMessage("burst " + std::to_string(i) + "\r\n");
  EXPECT_TRUE(testsupport::waitUntil(
      [&] { return testsupport::readFile(path).find("burst 199") != std::string::npos; },
      std::chrono::seconds(2)));
  {
    CChatHistory store{(dir / "other.xml").string()};
    store.CreateFile();
    store.SetUser("bob");
    store.AddMessage("last words\r\n");
  }
  EXPECT_NE(testsupport::readFile((dir / "other.xml").string()).find("last words"), std::string::npos);
}

TEST(MemberList, NumberPrefixOrderWithNewcomersBeforeTheirEquals) {
  MeetingState state;
  for (const char* name : {"10bob", "alice", "02carol", "7x", "dave", "10eve", "0"})
    state.InsertMember({name, {}});
  std::vector<std::string> order;
  for (const UserListEntry& e : state.Members()) order.push_back(e.name);
  // 0: "0", "dave", "alice" (newest first among equals); 2; 7; 10: "10eve", "10bob".
  EXPECT_EQ(order, (std::vector<std::string>{"0", "dave", "alice", "02carol", "7x", "10eve", "10bob"}));
  EXPECT_FALSE(state.InsertMember({"7x", {}})) << "a listed name keeps its place";
  EXPECT_EQ(state.Members()[4].name, "7x");
  EXPECT_EQ(state.MemberCount(), 7u);
  EXPECT_TRUE(state.ChairmanName().empty());
  EXPECT_TRUE(state.SetMemberByte("02carol", 0, 1));
  EXPECT_EQ(state.ChairmanName(), "02carol");
  EXPECT_TRUE(state.RemoveMember("02carol"));
  EXPECT_FALSE(state.RemoveMember("02carol"));
  EXPECT_FALSE(state.SetMemberByte("02carol", 0, 1));
  EXPECT_FALSE(state.SetMemberByte("dave", 8, 1));
  EXPECT_TRUE(UserNumberPrefixLess({"02a", {}}, {"10b", {}}));
  EXPECT_TRUE(UserNumberPrefixLess({"abc", {}}, {"1", {}}));
  EXPECT_FALSE(UserNumberPrefixLess({"07", {}}, {"7", {}}));
}

TEST(PopupNotices, StackUpwardsFromTheCorner) {
  const ScreenRect work{0, 0, 1920, 1040};
  const ScreenRect first{1591, 966, 329, 74};
  EXPECT_EQ(PositionPopupNotice(work, 329, 74, {}), first);
  EXPECT_EQ(PositionPopupNotice(work, 329, 74, {first}), (ScreenRect{1591, 892, 329, 74}));
  EXPECT_EQ(PositionPopupNotice(work, 329, 74, {first, {1591, 892, 329, 74}}),
            (ScreenRect{1591, 818, 329, 74}));
  // A gap where one has closed is used again.
  EXPECT_EQ(PositionPopupNotice(work, 329, 74, {{1591, 892, 329, 74}}), first);
  // A work area full of notices: the new one stays at its top.
  std::vector<ScreenRect> full;
  for (int y = 966; y > -74; y -= 74) full.push_back({1591, y, 329, 74});
  EXPECT_EQ(PositionPopupNotice(work, 329, 74, full).y, 0);
}

}  // namespace
