// Every record built by its initialiser and writer against an image made
// from the documented offsets, and every image read back into the record.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/records/ProtocolRecords.h"
#include "common/records/RecordTestImage.h"

namespace {

std::vector<uint8_t> vec(std::span<const uint8_t> s) { return {s.begin(), s.end()}; }

const std::string kGbkAll = "\xC8\xAB\xB2\xBF";           // 全部
const std::string kGbkRoom = "\xBB\xE1\xD2\xE9\xCA\xD2";  // 会议室
const std::string kToken = "0123456789abcdef01234567";

struct Golden {
  const char* name;
  std::vector<uint8_t> built;                                 // through the structs and builders
  std::vector<uint8_t> expected;                              // from the offsets
  std::function<bool(const std::vector<uint8_t>&)> readBack;  // parse + field checks
};

void PrintTo(const Golden& g, std::ostream* os) { *os << g.name; }

// Parses the image into T and checks that the record's bytes are the image.
template <class T>
bool roundTrip(const std::vector<uint8_t>& img, T& out) {
  RecordError err;
  if (!Parse(img.data(), img.size(), out, &err)) return false;
  return vec(Bytes(out)) == std::vector<uint8_t>(img.begin(), img.begin() + sizeof(T));
}

std::vector<Golden> goldens() {
  std::vector<Golden> g;

  g.push_back({"MediaHeaderInitialiser", [] { return vec(Bytes(MediaHeader())); }(), Image(40).u8(0, 0xFF),
               [](const std::vector<uint8_t>& img) {
                 MediaHeader h;
                 return roundTrip(img, h) && h.operation == 0xFF && GetName(h.nameA).empty();
               }});

  g.push_back({"VideoDataHeader",
               [] {
                 MediaHeader h(MediaOp::Data, MediaKind::Video);
                 h.flagA = 1;
                 h.flagB = 1;
                 h.value = 0x01020304;
                 SetName(h.nameA, "alice");
                 h.resolution = static_cast<uint8_t>(ResolutionCode(640));
                 return vec(Bytes(h));
               }(),
               Image(40).u8(0, 3).u8(1, 1).u8(2, 1).u8(3, 1).i32(4, 0x01020304).str(8, "alice").u8(38, 2),
               [](const std::vector<uint8_t>& img) {
                 MediaHeader h;
                 return roundTrip(img, h) && h.word() == 0x0103 && h.value == 0x01020304 &&
                        GetName(h.nameA) == "alice" && h.resolution == 2;
               }});

  g.push_back({"ControlPacketViewSync",
               [] {
                 ControlPacket p(ControlType::ViewSync);
                 p.flagA = 11;
                 p.value = -2;
                 SetName(p.nameA, "bob");
                 SetName(p.nameB, std::string(30, 'x'));
                 p.p40 = 5;
                 p.p41 = 1;
                 p.room = 7;
                 p.p43 = 123;
                 return vec(Bytes(p));
               }(),
               Image(76)
                   .u8(0, 0xFF)
                   .u8(1, 21)
                   .u8(2, 11)
                   .i32(4, -2)
                   .str(8, "bob")
                   .u8(40, 5)
                   .u8(41, 1)
                   .u8(42, 7)
                   .u8(43, 123)
                   .fill(44, 30, 'x'),
               [](const std::vector<uint8_t>& img) {
                 ControlPacket p;
                 return roundTrip(img, p) && p.controlType() == ControlType::ViewSync &&
                        GetName(p.nameB) == std::string(30, 'x') && p.value == -2 && p.p43 == 123;
               }});

  // NewcomerState is zeroed whole by its writer, so byte 0 is 0: still read.
  g.push_back({"ControlPacketNewcomerZeroByte0",
               [] {
                 ControlPacket p;
                 std::memset(static_cast<void*>(&p), 0, sizeof p);
                 p.type = static_cast<uint8_t>(ControlType::NewcomerState);
                 p.p40 = 2;
                 SetName(p.nameB, "carol");
                 return vec(Bytes(p));
               }(),
               Image(76).u8(1, 7).u8(40, 2).str(44, "carol"),
               [](const std::vector<uint8_t>& img) {
                 ControlPacket p;
                 return roundTrip(img, p) && p.operation == 0 && GetName(p.nameB) == "carol";
               }});

  g.push_back({"ControlRegisterWithToken", [] { return vec(Bytes(MakeControlRegister("alice", kToken))); }(),
               Image(332).u8(0, 0xFF).u8(1, 104).str(76, "alice").str(82, kToken),
               [](const std::vector<uint8_t>& img) {
                 ControlTextPacket p;
                 std::string name, token;
                 return roundTrip(img, p) && ParseControlRegister(p, name, token) && name == "alice" &&
                        token == kToken;
               }});

  g.push_back({"RegisterRefusal", [] { return vec(Bytes(MakeRegisterRefusal())); }(),
               Image(76).u8(0, 0xFF).u8(1, 104),
               [](const std::vector<uint8_t>& img) {
                 ControlPacket p;
                 return roundTrip(img, p) && IsRegisterRefusal(p);
               }});

  g.push_back({"AssignUserIdText",
               [] {
                 ControlTextPacket p(ControlType::AssignUserId);
                 SetTerminatedText(p.text, "42");
                 return vec(Bytes(p));
               }(),
               Image(332).u8(0, 0xFF).u8(1, 107).str(76, "42"),
               [](const std::vector<uint8_t>& img) {
                 ControlTextPacket p;
                 return roundTrip(img, p) && std::string(p.text) == "42";
               }});

  g.push_back({"RoomJoinWithPassword", [] { return vec(Bytes(MakeRoomJoin("12", "pw"))); }(),
               Image(332).u8(0, 0xFF).u8(1, 105).str(76, "12").str(79, "pw"),
               [](const std::vector<uint8_t>& img) {
                 ControlTextPacket p;
                 std::string room, pw;
                 return roundTrip(img, p) && ParseRoomJoin(p, room, pw) && room == "12" && pw == "pw";
               }});

  g.push_back({"AdmissionAnswerFull", [] { return vec(Bytes(MakeAdmissionAnswer(AdmissionCode::Full))); }(),
               Image(76).u8(0, 0xFF).u8(1, 105).u8(41, 3),
               [](const std::vector<uint8_t>& img) {
                 ControlPacket p;
                 return roundTrip(img, p) && p.p41 == static_cast<uint8_t>(AdmissionCode::Full);
               }});

  g.push_back({"ChatPacket",
               [] {
                 ChatPacket c;
                 SetName(c.control.nameA, "alice");
                 SetName(c.control.nameB, kGbkAll);
                 c.format.cbSize = 60;
                 c.format.dwMask = 0x40000000;
                 c.format.yHeight = 200;
                 c.format.crTextColor = 0x0000FF00;
                 c.format.bCharSet = 134;
                 SetTerminatedText(c.format.szFaceName, "\xCB\xCE\xCC\xE5");  // 宋体
                 return WithText(c, "hi");
               }(),
               Image(139)
                   .u8(0, 0xFF)
                   .u8(1, 3)
                   .str(8, "alice")
                   .str(44, kGbkAll)
                   .i32(76, 60)
                   .i32(80, 0x40000000)
                   .i32(88, 200)
                   .i32(96, 0x0000FF00)
                   .u8(100, 134)
                   .str(102, "\xCB\xCE\xCC\xE5")
                   .str(136, "hi"),
               [](const std::vector<uint8_t>& img) {
                 ChatPacket c;
                 std::string text;
                 return ParseChat(img.data(), img.size(), c, text) && text == "hi" &&
                        GetName(c.control.nameB) == kGbkAll && c.format.yHeight == 200 &&
                        GetName(c.format.szFaceName) == "\xCB\xCE\xCC\xE5";
               }});

  g.push_back({"ControlPacketExInitialiser", [] { return vec(Bytes(ControlPacketEx())); }(),
               Image(356).u8(0, 0xFF).i32(344, -1),
               [](const std::vector<uint8_t>& img) {
                 ControlPacketEx p;
                 return roundTrip(img, p) && p.networkType == -1;
               }});

  g.push_back({"RoomListEntryWithoutPassword",
               [] {
                 RoomListEntry e;
                 e.roomId = 0x0A0B;
                 e.roomName = kGbkRoom;
                 e.postUsername = "admin";
                 e.isPW = "1";
                 e.onlineCount = 9;
                 e.limitVideo = 512;
                 e.limitFile = 256;
                 e.networkType = 3;
                 e.locked = true;
                 e.attendNum = 50;
                 return vec(Bytes(MakeRoomListEntry(e)));
               }(),
               Image(356)
                   .u8(0, 0xFF)
                   .u8(1, 0)
                   .u8(40, 9)
                   .i32(108, 0x0A0B)
                   .str(112, kGbkRoom)
                   .str(142, "admin")
                   .str(202, "1")
                   .i32(336, 512)
                   .i32(340, 256)
                   .i32(344, 3)
                   .u8(348, 1)
                   .i32(352, 50),
               [](const std::vector<uint8_t>& img) {
                 ControlPacketEx p;
                 if (!roundTrip(img, p)) return false;
                 RoomListEntry e = ReadRoomListEntry(p);
                 return e.roomId == 0x0A0B && e.roomName == kGbkRoom && e.isPW == "1" && e.onlineCount == 9 &&
                        e.locked && e.attendNum == 50 && e.networkType == 3 &&
                        GetName(p.roomPassword).empty();
               }});

  g.push_back({"LoginVerdictWithToken",
               [] {
                 ControlPacketEx p(ControlType::LoginRequest);
                 p.control.p40 = 1;
                 p.isP2PVideo = 1;
                 p.isP2PAudio = 0;
                 p.verdict = LoginVerdict::Accepted;
                 SetSessionToken(p, kToken);
                 return vec(Bytes(p));
               }(),
               Image(356).u8(0, 0xFF).u8(1, 56).u8(40, 1).str(76, kToken).u8(106, 1).u8(232, 1).i32(344, -1),
               [](const std::vector<uint8_t>& img) {
                 ControlPacketEx p;
                 return roundTrip(img, p) && GetSessionToken(p) == kToken && p.verdict == 1 &&
                        p.isP2PVideo == 1;
               }});

  g.push_back({"UpdateAddress",
               [] {
                 ControlPacketEx p(ControlType::UpdateAddress);
                 p.autoUpdate = 1;
                 SetName(p.address, "http://10.0.0.1/update");
                 return vec(Bytes(p));
               }(),
               Image(356).u8(0, 0xFF).u8(1, 46).u8(233, 1).str(234, "http://10.0.0.1/update").i32(344, -1),
               [](const std::vector<uint8_t>& img) {
                 ControlPacketEx p;
                 return roundTrip(img, p) && GetName(p.address) == "http://10.0.0.1/update";
               }});

  g.push_back({"AudioPacket",
               [] {
                 AudioPacket a;
                 a.operation = MediaOp::Data;
                 a.kind = static_cast<uint8_t>(MediaKind::Audio);
                 a.userId = 77;
                 a.codingMode = 1;
                 const uint8_t frame[3] = {9, 8, 7};
                 return WithPayload(a, frame);
               }(),
               Image(15).u8(0, 3).u8(1, 4).i32(4, 77).i32(8, 1).u8(12, 9).u8(13, 8).u8(14, 7),
               [](const std::vector<uint8_t>& img) {
                 AudioPacket a;
                 std::span<const uint8_t> frame;
                 return ParseAudio(img.data(), img.size(), a, frame) && a.userId == 77 && a.codingMode == 1 &&
                        frame.size() == 3 && frame[2] == 7;
               }});

  g.push_back({"AudioPacketInitialiser", [] { return vec(Bytes(AudioPacket())); }(), Image(12).u8(0, 0xFF),
               [](const std::vector<uint8_t>&) { return true; }});

  g.push_back({"FilePacketInitialiser", [] { return vec(Bytes(FilePacket())); }(), Image(472).u8(0, 0xFF),
               [](const std::vector<uint8_t>& img) {
                 FilePacket f;
                 return roundTrip(img, f);
               }});

  g.push_back({"FilePacketP2pAnswer",
               [] {
                 FilePacket f(FileOp::P2pAnswerToTarget);
                 SetName(f.fileName, "report.doc");
                 f.fileSize = 0x0102030405060708ull;
                 SetName(f.text, "2026\xC4\xEA");  // 2026年
                 f.state = 1;
                 SetName(f.roomName, "bob");
                 SetPeerAddress(f, {0x7F000001, 7204});
                 f.connectionId = 5;
                 SetName(f.localAddress, "192.168.1.2");
                 return vec(Bytes(f));
               }(),
               Image(472)
                   .u8(0, 40)
                   .str(1, "report.doc")
                   .u64(208, 0x0102030405060708ull)
                   .str(216, "2026\xC4\xEA")
                   .u8(316, 1)
                   .str(317, "bob")
                   .u8(420, 2)
                   .u8(422, 0x1C)
                   .u8(423, 0x24)
                   .u8(424, 127)
                   .u8(427, 1)
                   .i32(436, 5)
                   .str(440, "192.168.1.2"),
               [](const std::vector<uint8_t>& img) {
                 FilePacket f;
                 return roundTrip(img, f) && GetPeerAddress(f) == PeerAddress{0x7F000001, 7204} &&
                        f.fileSize == 0x0102030405060708ull && GetName(f.fileName) == "report.doc" &&
                        f.connectionId == 5;
               }});

  g.push_back(
      {"FileDownloadData",
       [] {
         FileDownloadPacket d(FileOp::Download);
         SetName(d.file.fileName, "a.txt");
         d.file.state = 1;
         SetTerminatedText(d.folder, "/home/u/in");
         const uint8_t data[2] = {0xAA, 0xBB};
         return WithPayload(d, data);
       }(),
       Image(730).u8(0, 28).str(1, "a.txt").u8(316, 1).str(472, "/home/u/in").u8(728, 0xAA).u8(729, 0xBB),
       [](const std::vector<uint8_t>& img) {
         FileDownloadPacket d;
         std::span<const uint8_t> data;
         return ParseDownloadData(img.data(), img.size(), d, data) && data.size() == 2 &&
                GetName(d.folder) == "/home/u/in";
       }});

  g.push_back({"FileReceivers",
               [] {
                 FileReceiversPacket r;
                 r.file.operation = static_cast<uint8_t>(FileOp::Distribute);
                 r.count = 2;
                 SetName(r.names[0], "alice");
                 SetName(r.names[1], kGbkAll);
                 return vec(Bytes(r));
               }(),
               Image(1376).u8(0, 200).i32(472, 2).str(476, "alice").str(506, kGbkAll),
               [](const std::vector<uint8_t>& img) {
                 FileReceiversPacket r;
                 return roundTrip(img, r) && r.count == 2 && GetName(r.names[1]) == kGbkAll;
               }});

  g.push_back({"MeetingParametersInitialiser", [] { return vec(Bytes(MeetingParametersMessage())); }(),
               Image(96).u8(0, 0xFF).u8(1, 87).i32(80, -1).i32(84, -1).i32(88, -1).i32(92, -1),
               [](const std::vector<uint8_t>& img) {
                 MeetingParametersMessage m;
                 return roundTrip(img, m) && m.parameters.controlMode == -1;
               }});

  g.push_back(
      {"MeetingParameters",
       [] {
         MeetingParametersMessage m;
         m.control.room = 3;
         m.parameters = MeetingParameters();
         m.parameters.room = 3;
         m.parameters.controlMode = 1;
         m.parameters.recordMode = 0;
         m.parameters.soundMode = 111;
         m.parameters.msgMode = 101;
         return vec(Bytes(m));
       }(),
       Image(96).u8(0, 0xFF).u8(1, 87).u8(42, 3).i32(76, 3).i32(80, 1).i32(84, 0).i32(88, 111).i32(92, 101),
       [](const std::vector<uint8_t>& img) {
         MeetingParametersMessage m;
         return roundTrip(img, m) && PackedDigit(m.parameters.soundMode, 1) == 1 &&
                PackedDigit(m.parameters.msgMode, 1) == 0 && PackedDigit(m.parameters.msgMode, 2) == 1;
       }});

  g.push_back({"InstantNotice",
               [] {
                 InstantNoticePacket n;
                 n.duration = 30;
                 n.position = 1;
                 n.background = 0x00FFFFFF;
                 n.textColour = 0x000000FF;
                 n.speed = 2;
                 const std::string text = kGbkRoom;
                 return WithPayload(
                     n, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
               }(),
               Image(102)
                   .u8(0, 0xFF)
                   .u8(1, 86)
                   .i32(76, 30)
                   .i32(80, 1)
                   .i32(84, 0x00FFFFFF)
                   .i32(88, 0xFF)
                   .i32(92, 2)
                   .str(96, kGbkRoom),
               [](const std::vector<uint8_t>& img) {
                 InstantNoticePacket n;
                 std::string text;
                 return ParseInstantNotice(img.data(), img.size(), n, text) && text == kGbkRoom &&
                        n.speed == 2;
               }});

  g.push_back({"ScreenTile",
               [] {
                 ScreenTilePacket t(MediaKind::ScreenTile);
                 SetName(t.head.nameA, "alice");
                 t.room = 4;
                 t.frameInfo[0] = 0x11;
                 t.frameInfo[80] = 0x22;
                 t.coderValue1 = 6;
                 t.coderValue2 = 7;
                 t.coderFlags[2] = 1;
                 t.tileFlags[0] = 1;
                 t.tileFlags[1] = 9;
                 SetName(t.nameB, "bob");
                 return vec(Bytes(t));
               }(),
               Image(176)
                   .u8(0, 0xFF)
                   .u8(1, 33)
                   .str(8, "alice")
                   .i32(40, 4)
                   .u8(44, 0x11)
                   .u8(124, 0x22)
                   .i32(128, 6)
                   .i32(132, 7)
                   .u8(138, 1)
                   .u8(139, 1)
                   .u8(140, 9)
                   .str(141, "bob"),
               [](const std::vector<uint8_t>& img) {
                 ScreenTilePacket t;
                 return roundTrip(img, t) && t.room == 4 && GetName(t.nameB) == "bob";
               }});

  g.push_back({"InputEventSentAs128",
               [] {
                 InputEventPacket e;
                 SetName(e.head.nameA, "bob");
                 SetTerminatedText(e.event, "M,10,20");
                 return SendBytes(e);
               }(),
               Image(128).u8(0, 0xFF).u8(1, 65).str(8, "bob").str(44, "M,10,20"),
               [](const std::vector<uint8_t>& img) {
                 InputEventPacket e;
                 return Parse(img.data(), img.size(), e) && std::string(e.event) == "M,10,20";
               }});

  g.push_back({"ScrollRecord",
               [] {
                 ScrollRecord s;
                 SetName(s.head.nameA, "alice");
                 s.horizontal = 10;
                 s.vertical = -20;
                 return vec(Bytes(s));
               }(),
               Image(48).u8(0, 0xFF).u8(1, 69).str(8, "alice").i32(40, 10).i32(44, -20),
               [](const std::vector<uint8_t>& img) {
                 ScrollRecord s;
                 return roundTrip(img, s) && s.vertical == -20;
               }});

  g.push_back(
      {"MovieStreamReply",
       [] {
         MovieStreamRecord m;
         SetName(m.control.nameA, "alice");
         SetName(m.control.nameB, "bob");
         m.control.p41 = 1;
         m.description[0] = 0x5A;
         m.description[239] = 0xA5;
         return vec(Bytes(m));
       }(),
       Image(316).u8(0, 7).u8(1, 75).str(8, "alice").u8(41, 1).str(44, "bob").u8(76, 0x5A).u8(315, 0xA5),
       [](const std::vector<uint8_t>& img) {
         MovieStreamRecord m;
         return roundTrip(img, m) && m.control.operation == MediaOp::MovieInfo;
       }});

  g.push_back({"BlobLastChunk",
               [] {
                 ControlPacket p;
                 p.operation = 1;
                 p.type = static_cast<uint8_t>(MediaKind::Picture);
                 SetName(p.nameA, "alice");
                 const uint8_t piece[2] = {1, 2};
                 return WithPayload(p, piece);
               }(),
               Image(78).u8(0, 1).u8(1, 11).str(8, "alice").u8(76, 1).u8(77, 2),
               [](const std::vector<uint8_t>& img) {
                 ControlPacket p;
                 return Parse(img.data(), img.size(), p) && p.operation == 1;
               }});

  return g;
}

class RecordGolden : public testing::TestWithParam<Golden> {};

TEST_P(RecordGolden, BuiltRecordIsTheImageAndTheImageReadsBack) {
  const Golden& g = GetParam();
  EXPECT_EQ(g.built, g.expected);
  EXPECT_TRUE(g.readBack(g.expected));
}

INSTANTIATE_TEST_SUITE_P(Records, RecordGolden, testing::ValuesIn(goldens()),
                         [](const testing::TestParamInfo<Golden>& i) { return std::string(i.param.name); });

TEST(RecordNames, ThirtyByteNameFillsTheFieldAndReadsBackWhole) {
  ControlPacket p;
  SetName(p.nameA, std::string(30, 'n'));
  EXPECT_EQ(p.byte38, 0);  // nothing written past the field
  EXPECT_EQ(GetName(p.nameA), std::string(30, 'n'));
  SetName(p.nameA, std::string(31, 'n'));
  EXPECT_EQ(GetName(p.nameA).size(), 30u);
}

TEST(RecordNames, GbkCharacterIsNeverCut) {
  ControlPacket p;
  // 29 ASCII bytes + a two-byte character: the character does not fit.
  SetName(p.nameA, std::string(29, 'a') + kGbkAll);
  EXPECT_EQ(GetName(p.nameA), std::string(29, 'a'));
  SetName(p.nameA, std::string(28, 'a') + kGbkAll);
  EXPECT_EQ(GetName(p.nameA), std::string(28, 'a') + kGbkAll.substr(0, 2));
  // A terminated text keeps its zero: 255 bytes at most in a 256-byte field.
  ControlTextPacket t;
  SetTerminatedText(t.text, std::string(254, 'a') + kGbkAll);
  EXPECT_EQ(std::string(t.text), std::string(254, 'a'));
  // UTF-8 at the boundary: 15 characters of 会 are 30 GBK bytes, 16 are cut to 15.
  const std::string hui = "\xE4\xBC\x9A";
  std::string sixteen;
  for (int i = 0; i < 16; ++i) sixteen += hui;
  SetNameUtf8(p.nameB, sixteen);
  EXPECT_EQ(GetName(p.nameB).size(), 30u);
  EXPECT_EQ(GetNameUtf8(p.nameB), sixteen.substr(0, 45));
  // A shorter write zeroes what an earlier longer one left.
  SetName(p.nameA, "x");
  EXPECT_EQ(GetName(p.nameA), "x");
}

TEST(RecordRules, VideoSequenceWrapsAndResolutionCodes) {
  EXPECT_EQ(NextVideoSequence(0), 1);
  EXPECT_EQ(NextVideoSequence(2147483644), 2147483645);
  EXPECT_EQ(NextVideoSequence(2147483645), 1);
  const int widths[] = {320, 352, 640, 704, 720, 176, 1280, 1920};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ResolutionCode(widths[i]), i) << widths[i];
  EXPECT_EQ(ResolutionCode(800), -1);
}

TEST(RecordVocabulary, ControlTypesMediaWordsAndFileOps) {
  EXPECT_STREQ(ControlTypeName(56), "LoginRequest");
  EXPECT_STREQ(ControlTypeName(108), "UserLoggedOut");
  EXPECT_FALSE(IsKnownControlType(34));
  EXPECT_FALSE(IsKnownControlType(9));  // a media kind, nothing on the control connection
  int known = 0;
  for (int v = 0; v < 256; ++v) known += IsKnownControlType(static_cast<uint8_t>(v));
  EXPECT_EQ(known, 58);
  EXPECT_EQ(MediaWord(MediaOp::Subscribe, MediaKind::Audio), 0x0401);
  EXPECT_EQ(MediaWord(MediaOp::MovieInfo, MediaKind::Movie), 0x4B07);
  EXPECT_TRUE(IsRoomChecked(ControlType::VideoSlotSync));
  EXPECT_FALSE(IsRoomChecked(ControlType::ChatText));
  EXPECT_TRUE(NeedsChairman(ControlType::SpeakRequest));
  EXPECT_FALSE(NeedsChairman(ControlType::SpeakReply));
  EXPECT_TRUE(IsLoginPhase(ControlType::WaitingRoomAnswer));
  // The conditions of the dispatcher, exactly these sets.
  std::vector<int> room, chairman, login;
  for (int v = 0; v < 256; ++v) {
    auto t = static_cast<ControlType>(v);
    if (IsRoomChecked(t)) room.push_back(v);
    if (NeedsChairman(t)) chairman.push_back(v);
    if (IsLoginPhase(t)) login.push_back(v);
  }
  EXPECT_EQ(room, (std::vector<int>{5, 6, 7, 8, 15, 16, 17, 18, 19, 23, 24, 25, 66, 91, 92, 94, 99, 100}));
  EXPECT_EQ(chairman, (std::vector<int>{15, 17, 92, 99}));
  EXPECT_EQ(login, (std::vector<int>{0, 46, 56, 85, 89, 103}));
  EXPECT_EQ(VideoHelloCodecFlag("MPEG4"), 1);
  EXPECT_EQ(VideoHelloCodecFlag("HEVC"), 0);
  EXPECT_EQ(VideoCodecTagOf("MPEG4"), VideoCodecTag::Mpeg4);
  EXPECT_EQ(VideoCodecTagOf("H264"), VideoCodecTag::H264);
  for (int op = 0; op <= 9; ++op) EXPECT_FALSE(IsFileOp(static_cast<uint8_t>(op)));
  EXPECT_FALSE(IsFileOp(0xFF));
  EXPECT_TRUE(IsFileOp(26) && IsFileOp(43) && IsFileOp(200) && IsFileOp(201));
}

TEST(RecordRules, FileRecordIsToldByByte0NotByTheFileName) {
  // "Excel.xlsx" puts 'E' (69, scroll) in byte 1.
  FilePacket f(FileOp::List);
  SetName(f.fileName, "Excel.xlsx");
  auto bytes = vec(Bytes(f));
  EXPECT_EQ(bytes[1], static_cast<uint8_t>(MediaKind::Scroll));
  EXPECT_TRUE(IsFileRecord(bytes.data(), bytes.size()));
  ScrollRecord s;
  EXPECT_FALSE(IsFileRecord(reinterpret_cast<const uint8_t*>(&s), sizeof s));
  std::vector<uint8_t> control(472, 0);
  control[0] = 0xFF;
  EXPECT_FALSE(IsFileRecord(control.data(), control.size()));
  EXPECT_FALSE(IsFileRecord(bytes.data(), 471));
}

}  // namespace
