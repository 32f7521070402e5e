// The names that go on the wire, the recordings-mode check, the size text,
// the receivers of a sent file and the link's requests in their order.
#include <gtest/gtest.h>

#include "client/files/FileRules.h"
#include "client/files/PointToPointLink.h"
#include "common/records/ControlTypes.h"
#include "common/records/ProtocolRecords.h"
#include "kernel/CZqKernel_String.h"

namespace {

using files::NameVerdict;

// `n` GBK bytes of name: "文" is two bytes, "a" one.
std::string gbkBytes(size_t n) {
  std::string s;
  for (size_t i = 0; i + 2 <= n; i += 2) s += "文";
  if (n % 2) s += "a";
  return s;
}

TEST(FileShareNames, OnlyPlainConvertibleShortNamesGoOnTheWire) {
  struct Case {
    std::string path;
    NameVerdict verdict;
    std::string name;  // the base name shown
  };
  const Case cases[] = {
      {"/home/u/报告.doc", NameVerdict::Ok, "报告.doc"},
      {"plain.txt", NameVerdict::Ok, "plain.txt"},
      {"/tmp/../x", NameVerdict::Ok, "x"},  // the base name alone goes
      {"../x", NameVerdict::Ok, "x"},
      {"/tmp/", NameVerdict::NotPlain, ""},
      {"/tmp/..", NameVerdict::NotPlain, ".."},
      {"/tmp/a\\b", NameVerdict::NotPlain, "a\\b"},
      {"/tmp/.x", NameVerdict::NotPlain, ".x"},
      {"/tmp/c:x", NameVerdict::NotPlain, "c:x"},
      {"/tmp/" + gbkBytes(99), NameVerdict::Ok, gbkBytes(99)},
      {"/tmp/" + gbkBytes(100), NameVerdict::TooLong, gbkBytes(100)},
      {"/tmp/" + std::string(99, 'a'), NameVerdict::Ok, std::string(99, 'a')},
      {"/tmp/" + std::string(100, 'a'), NameVerdict::TooLong, std::string(100, 'a')},
      {"/tmp/emoji-😀.txt", NameVerdict::NotConvertible, "emoji-😀.txt"},
      {"/tmp/bad-\xff.txt", NameVerdict::NotConvertible, "bad-\xff.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const files::WireName w = files::WireNameOf(c.path);
    EXPECT_EQ(w.verdict, c.verdict);
    EXPECT_EQ(w.utf8, c.name);
    if (c.verdict == NameVerdict::Ok) {
      EXPECT_EQ(w.gbk, CZqKernel_String::UTF82Ansi(c.name));
      EXPECT_LT(w.gbk.size(), 100u);
    } else {
      EXPECT_TRUE(w.gbk.empty());
      EXPECT_FALSE(files::RefusalText(c.verdict).empty());
    }
  }
  // "a/b" can only be a path: its base name is "b".
  EXPECT_EQ(files::WireNameOf("a/b").utf8, "b");
  EXPECT_EQ(files::RefusalText(NameVerdict::TooLong), "文件名不能大于100个字符");
}

TEST(FileShareNames, RecordingsAreExactlyMp4AndSizesHaveTheirUnit) {
  for (auto [name, ok] : std::initializer_list<std::pair<const char*, bool>>{{"a.mp4", true},
                                                                             {"a.b.mp4", true},
                                                                             {"a.MP4", false},
                                                                             {"a.Mp4", false},
                                                                             {"amp4", false},
                                                                             {"mp4", true},
                                                                             {"a.mp4.txt", false},
                                                                             {"a.", false}})
    EXPECT_EQ(files::IsRecordingName(name), ok) << name;
  EXPECT_EQ(files::SizeText(0), "0.00KB");
  EXPECT_EQ(files::SizeText(999'999), "1000.00KB");
  EXPECT_EQ(files::SizeText(1'000'000), "1.00MB");
  EXPECT_EQ(files::SizeText(268'435'456), "268.44MB");
  EXPECT_EQ(files::SizeText((uint64_t{1} << 32) + 1), "4294.97MB");
}

TEST(FileShareReceivers, CandidatesOnceWithoutTheOwnUser) {
  const std::vector<std::string> online = {"alice", "bob", "", "carol", "bob"};
  const std::vector<std::string> table = {"dave", "carol", "alice", "erin"};
  using V = std::vector<std::string>;
  EXPECT_EQ(files::ReceiverCandidates(online, table, "alice", true, false), (V{"bob", "carol"}));
  EXPECT_EQ(files::ReceiverCandidates(online, table, "alice", false, true), (V{"dave", "carol", "erin"}));
  EXPECT_EQ(files::ReceiverCandidates(online, table, "alice", true, true),
            (V{"bob", "carol", "dave", "erin"}));
  EXPECT_TRUE(files::ReceiverCandidates(online, table, "alice", false, false).empty());
}

TEST(FileShareReceivers, ChoiceBoundsAndTheRecord) {
  std::vector<std::string> thirty, thirtyOne;
  for (int i = 0; i < 31; ++i) (i < 30 ? thirty : thirtyOne).push_back("u" + std::to_string(i));
  thirtyOne.insert(thirtyOne.begin(), thirty.begin(), thirty.end());
  EXPECT_EQ(files::ChooseReceivers(thirty).refusal, "");
  EXPECT_EQ(files::ChooseReceivers(thirtyOne).refusal, "每次只能选30个用户");
  EXPECT_EQ(files::ChooseReceivers({}).refusal, "未勾选任何用户");
  // Names of 30 GBK bytes or more are left out, and not counted.
  const std::string long30 = gbkBytes(30), long29 = gbkBytes(29);
  auto withLong = thirty;
  withLong.push_back(long30);
  withLong.push_back("");
  const auto c = files::ChooseReceivers(withLong);
  EXPECT_EQ(c.refusal, "");
  EXPECT_EQ(c.names, thirty);
  EXPECT_EQ(files::ChooseReceivers({long30}).refusal, "未勾选任何用户");
  EXPECT_EQ(files::ChooseReceivers({long29}).names, std::vector<std::string>{long29});

  const FileReceiversPacket p = files::MakeReceiversPacket("报告.doc", "会议室", {"bob", long29});
  EXPECT_EQ(p.file.operation, static_cast<uint8_t>(FileOp::Distribute));
  EXPECT_EQ(GetNameUtf8(p.file.fileName), "报告.doc");
  EXPECT_EQ(GetNameUtf8(p.file.roomName), "会议室");
  EXPECT_EQ(p.count, 2);
  EXPECT_EQ(GetName(p.names[0]), "bob");
  EXPECT_EQ(GetNameUtf8(p.names[1]), long29);
  EXPECT_EQ(p.names[2][0], 0);
  FileReceiversPacket parsed;
  EXPECT_TRUE(Parse(reinterpret_cast<const uint8_t*>(&p), sizeof p, parsed));
}

TEST(FileShareReceivers, TheSystemMessageJoinsTheNames) {
  EXPECT_EQ(files::SentMessage("a.txt", {"甲"}), "a.txt文件已经发送给 甲");
  EXPECT_EQ(files::SentMessage("a.txt", {"甲", "乙"}), "a.txt文件已经发送给 甲和乙");
  EXPECT_EQ(files::SentMessage("a.txt", {"甲", "乙", "丙"}), "a.txt文件已经发送给 甲、乙和丙");
}

struct RecordedRequests : LinkRequests {
  std::vector<std::string> calls;
  void MediaSendSwitch(const std::string& n, uint8_t medium, bool on) override {
    calls.push_back("switch " + n + " " + std::to_string(medium) + (on ? " on" : " off"));
  }
  void AudioSubscribe(const std::string& n) override { calls.push_back("audio subscribe " + n); }
  void AudioStart(const std::string& n) override { calls.push_back("audio start " + n); }
  void AudioUnsubscribe(const std::string& n) override { calls.push_back("audio unsubscribe " + n); }
  void AudioStop(const std::string& n) override { calls.push_back("audio stop " + n); }
  void VideoUnsubscribe(const std::string& n) override { calls.push_back("video unsubscribe " + n); }
  void OwnVideoRequest(const std::string& a, const std::string& b, bool open) override {
    calls.push_back("own video " + a + " " + b + (open ? " open" : " close"));
  }
  void OpenUserVideo(const std::string& n) override { calls.push_back("open video " + n); }
  void CloseUserVideo(const std::string& n) override { calls.push_back("close video " + n); }
  void SetPointToPoint(bool on) override { calls.push_back(on ? "p2p on" : "p2p off"); }
};

std::vector<std::string> linkCalls(const std::string& x) {
  return {"switch " + x + " 1 on",
          "audio subscribe " + x,
          "switch me 1 on",
          "audio start " + x,
          "p2p on",
          "open video " + x,
          "switch " + x + " 2 on",
          "own video me " + x + " open"};
}
std::vector<std::string> unlinkCalls(const std::string& x) {
  return {"switch " + x + " 1 off",
          "audio unsubscribe " + x,
          "switch me 1 off",
          "audio stop " + x,
          "p2p off",
          "close video " + x,
          "switch " + x + " 2 off",
          "video unsubscribe " + x,
          "own video me " + x + " close"};
}

TEST(FileSharePointToPoint, LinkAndUnlinkInTheirOrder) {
  RecordedRequests r;
  PointToPointLink link(r, "me");
  const std::vector<std::string> online = {"me", "a", "b"};
  EXPECT_EQ(link.Link("a", online), "");
  EXPECT_EQ(r.calls, linkCalls("a"));
  EXPECT_EQ(link.Linked(), "a");
  // Linking b while linked to a unlinks a first.
  r.calls.clear();
  EXPECT_EQ(link.Link("b", online), "");
  auto expected = unlinkCalls("a");
  for (const auto& c : linkCalls("b")) expected.push_back(c);
  EXPECT_EQ(r.calls, expected);
  r.calls.clear();
  link.Unlink();
  EXPECT_EQ(r.calls, unlinkCalls("b"));
  r.calls.clear();
  link.Unlink();
  EXPECT_TRUE(r.calls.empty()) << "nobody linked: nothing sent";
}

TEST(FileSharePointToPoint, RefusalsLinkNobody) {
  RecordedRequests r;
  PointToPointLink link(r, "me");
  EXPECT_EQ(link.Link("", {"me", "a"}), "用户名不能为空");
  EXPECT_EQ(link.Link("zed", {"me", "a"}), "无此用户");
  EXPECT_TRUE(r.calls.empty());
  link.Unlink();  // as closing the dialog does
  EXPECT_TRUE(r.calls.empty()) << "a refused name is not unlinked";
}

}  // namespace
