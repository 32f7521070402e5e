// Records that are too short, lack a terminator or carry an impossible count
// are refused with the reason, and nothing past the received bytes is read
// (each case parses from an exactly sized heap copy, so ASan sees any overrun).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "common/records/ProtocolRecords.h"
#include "common/records/RecordTestImage.h"

namespace {

using Parser = std::function<bool(const uint8_t*, size_t, RecordError*)>;

template <class T>
Parser parserOf() {
  return [](const uint8_t* d, size_t n, RecordError* e) {
    T out;
    return Parse(d, n, out, e);
  };
}

struct Refusal {
  const char* name;
  Parser parse;
  std::vector<uint8_t> bytes;
  RecordError expected;  // None: must be accepted
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

std::vector<uint8_t> filled(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }

std::vector<Refusal> refusals() {
  const Parser chat = [](const uint8_t* d, size_t n, RecordError* e) {
    ChatPacket c;
    std::string t;
    return ParseChat(d, n, c, t, e);
  };
  const Parser audio = [](const uint8_t* d, size_t n, RecordError* e) {
    AudioPacket a;
    std::span<const uint8_t> f;
    return ParseAudio(d, n, a, f, e);
  };
  const Parser notice = [](const uint8_t* d, size_t n, RecordError* e) {
    InstantNoticePacket p;
    std::string t;
    return ParseInstantNotice(d, n, p, t, e);
  };
  const Parser controlText = [](const uint8_t* d, size_t n, RecordError* e) {
    ControlPacket p;
    std::string t;
    return ParseControlText(d, n, p, t, e);
  };
  return {
      {"MediaHeader39", parserOf<MediaHeader>(), filled(39, 0), RecordError::TooShort},
      {"ControlPacket75", parserOf<ControlPacket>(), filled(75, 0xFF), RecordError::TooShort},
      {"ControlPacketEmpty", parserOf<ControlPacket>(), {}, RecordError::TooShort},
      {"ControlPacketByte0Zero", parserOf<ControlPacket>(), filled(76, 0), RecordError::None},
      {"ControlText331", parserOf<ControlTextPacket>(), Image(331).u8(0, 0xFF), RecordError::TooShort},
      {"ControlTextUnterminated", parserOf<ControlTextPacket>(), Image(332).fill(76, 256, 'a'),
       RecordError::Unterminated},
      {"ControlTextLastByteZero", parserOf<ControlTextPacket>(), Image(332).fill(76, 255, 'a'),
       RecordError::None},
      {"ControlPacketEx347", parserOf<ControlPacketEx>(), filled(347, 0), RecordError::TooShort},
      {"ControlPacketEx348", parserOf<ControlPacketEx>(), filled(348, 0x11), RecordError::None},
      {"ChatHeadOnly", chat, filled(136, 0), RecordError::Unterminated},
      {"ChatTextUnterminated", chat, Image(140).fill(136, 4, 'a'), RecordError::Unterminated},
      {"ChatShort", chat, filled(100, 0), RecordError::TooShort},
      {"AudioHeadOnly", audio, filled(12, 0), RecordError::TooShort},
      {"AudioLargestFrame", audio, filled(1012, 0), RecordError::None},
      {"AudioFrameOver1000", audio, filled(1013, 0), RecordError::TooLong},
      {"File471", parserOf<FilePacket>(), filled(471, 26), RecordError::TooShort},
      {"Download727", parserOf<FileDownloadPacket>(), filled(727, 0), RecordError::TooShort},
      {"DownloadFolderUnterminated", parserOf<FileDownloadPacket>(), Image(728).fill(472, 255, 'f'),
       RecordError::Unterminated},
      {"Receivers1375", parserOf<FileReceiversPacket>(), filled(1375, 0), RecordError::TooShort},
      {"ReceiversCount31", parserOf<FileReceiversPacket>(), Image(1376).i32(472, 31), RecordError::BadCount},
      {"ReceiversCountNegative", parserOf<FileReceiversPacket>(), Image(1376).i32(472, -1),
       RecordError::BadCount},
      {"ReceiversCount30", parserOf<FileReceiversPacket>(), Image(1376).i32(472, 30), RecordError::None},
      {"MeetingParameters95", parserOf<MeetingParametersMessage>(), filled(95, 0), RecordError::TooShort},
      {"Notice95", notice, filled(95, 0), RecordError::TooShort},
      {"NoticeOver50000", notice, filled(50001, 'a'), RecordError::TooLong},
      {"NoticeNoText", notice, filled(96, 0), RecordError::None},
      {"ScreenTile175", parserOf<ScreenTilePacket>(), filled(175, 0), RecordError::TooShort},
      {"InputEvent124", parserOf<InputEventPacket>(), filled(124, 0), RecordError::TooShort},
      {"InputEventUnterminated", parserOf<InputEventPacket>(), Image(125).fill(44, 81, 'k'),
       RecordError::Unterminated},
      {"Scroll47", parserOf<ScrollRecord>(), filled(47, 0), RecordError::TooShort},
      {"Movie315", parserOf<MovieStreamRecord>(), filled(315, 0), RecordError::TooShort},
      {"ControlTextPayloadToEnd", controlText, Image(80).str(76, "abcd"), RecordError::None},
      {"ControlTextPayloadShort", controlText, filled(70, 0), RecordError::TooShort},
  };
}

class RecordRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(RecordRefusal, RefusedWithItsReason) {
  const Refusal& r = GetParam();
  // An exactly sized copy: any read past its end is caught by the sanitizers.
  auto copy = std::make_unique<uint8_t[]>(r.bytes.size() ? r.bytes.size() : 1);
  if (!r.bytes.empty()) std::memcpy(copy.get(), r.bytes.data(), r.bytes.size());
  RecordError err = RecordError::None;
  bool ok = r.parse(copy.get(), r.bytes.size(), &err);
  EXPECT_EQ(ok, r.expected == RecordError::None);
  EXPECT_EQ(err, r.expected) << DescribeRecordError(err);
}

INSTANTIATE_TEST_SUITE_P(Records, RecordRefusal, testing::ValuesIn(refusals()),
                         [](const testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

TEST(RecordRefusalDetail, OlderRoomEntryReadsLockedAsZeroAndRefusalLeavesOutput) {
  std::vector<uint8_t> img = Image(348).u8(0, 0xFF).i32(108, 5).i32(344, 2);
  ControlPacketEx p;
  ASSERT_TRUE(Parse(img.data(), img.size(), p));
  EXPECT_EQ(p.roomId, 5);
  EXPECT_EQ(p.networkType, 2);
  EXPECT_EQ(p.locked, 0);
  EXPECT_EQ(p.attendNum, 0);

  // A refused record leaves the caller's record as it was.
  ControlTextPacket t;
  SetTerminatedText(t.text, "before");
  std::vector<uint8_t> bad = Image(332).fill(76, 256, 'a');
  EXPECT_FALSE(Parse(bad.data(), bad.size(), t));
  EXPECT_EQ(std::string(t.text), "before");
}

TEST(RecordRefusalDetail, NullDataIsShort) {
  ControlPacket p;
  RecordError err;
  EXPECT_FALSE(Parse(nullptr, 100, p, &err));
  EXPECT_EQ(err, RecordError::TooShort);
  EXPECT_FALSE(IsFileRecord(nullptr, 500));
}

TEST(RecordRefusalDetail, TwoPartTextsNeedTheirTerminators) {
  std::string name, token;
  // A name that fills the whole text has no terminator.
  ControlTextPacket full(ControlType::ControlRegister);
  std::memset(full.text, 'a', sizeof full.text);
  EXPECT_FALSE(ParseControlRegister(full, name, token));
  // A token that runs to the end of the field.
  ControlTextPacket open(ControlType::ControlRegister);
  std::memset(open.text, 'b', sizeof open.text);
  open.text[3] = 0;
  EXPECT_FALSE(ParseControlRegister(open, name, token));
  // A name alone (an older client) gives an empty token.
  ControlTextPacket old(ControlType::ControlRegister);
  SetTerminatedText(old.text, "alice");
  ASSERT_TRUE(ParseControlRegister(old, name, token));
  EXPECT_EQ(name, "alice");
  EXPECT_EQ(token, "");
  // A name of 255 bytes leaves no room for a token but still reads.
  ControlTextPacket longName = MakeControlRegister(std::string(300, 'n'), "tok");
  ASSERT_TRUE(ParseControlRegister(longName, name, token));
  EXPECT_EQ(name.size(), 255u);
  EXPECT_EQ(token, "");
  // The room join of the permanent connection carries the number only.
  std::string room, pw;
  ASSERT_TRUE(ParseRoomJoin(MakeRoomJoin("7"), room, pw));
  EXPECT_EQ(room, "7");
  EXPECT_EQ(pw, "");
}

TEST(RecordRefusalDetail, PayloadTextStopsAtItsZeroOrTheEnd) {
  std::vector<uint8_t> img = Image(90).str(76, "abc").str(80, "junk");
  ControlPacket p;
  std::string text;
  ASSERT_TRUE(ParseControlText(img.data(), img.size(), p, text));
  EXPECT_EQ(text, "abc");
  std::vector<uint8_t> open = Image(79).str(76, "xyz");
  ASSERT_TRUE(ParseControlText(open.data(), open.size(), p, text));
  EXPECT_EQ(text, "xyz");
}

}  // namespace
