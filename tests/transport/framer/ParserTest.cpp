// The message framer over real transport batches: messages packed into and
// split across datagrams and batches, bad lengths, and the type table.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "transport/CZqNetwork_U_Dg.h"
#include "transport/CZqNetwork_U_Stuff.h"
#include "transport/framer/CZqNetwork_U_Parser.h"
#include "transport/framer/CZqNetwork_U_Parser_Signer.h"

namespace {

// The wire form of one message: type, total length (both little-endian),
// body. `len` overrides the length field.
std::string Msg(uint16_t type, const std::string& body, int len = -1) {
  const uint16_t total = static_cast<uint16_t>(len >= 0 ? len : static_cast<int>(body.size()) + 4);
  std::string out = {static_cast<char>(type & 0xff), static_cast<char>(type >> 8),
                     static_cast<char>(total & 0xff), static_cast<char>(total >> 8)};
  return out + body;
}

// A batch of datagrams with the given payloads, as Recv would fill it.
CZqNetwork_U_Stuff Batch(const std::vector<std::string>& payloads) {
  CZqNetwork_U_Stuff batch;
  for (const std::string& p : payloads) {
    CZqNetwork_U_Dg* dg = NewDg();
    std::memcpy(dg->Payload(), p.data(), p.size());
    dg->m_nLen = static_cast<uint32_t>(CZqNetwork_U_Dg::kHeaderLen + p.size());
    dg->SetWord(12, 0);
    EXPECT_TRUE(batch.Push(dg));
  }
  return batch;
}

// Cuts `s` into datagram payloads of at most `size` bytes.
std::vector<std::string> Cut(const std::string& s, size_t size) {
  std::vector<std::string> out;
  for (size_t at = 0; at < s.size(); at += size) out.push_back(s.substr(at, size));
  return out;
}

struct Call {
  std::vector<std::string> payloads;  // one batch
  int result;
  std::vector<std::pair<uint16_t, std::string>> msgs;  // type and body of each message cut
};

struct FramerCase {
  const char* name;
  std::vector<Call> calls;
};

const std::string k6 = Msg(2, "ab");
const std::string k10 = Msg(1, "abcdef");
const std::string kBig = Msg(3, std::string(65531, 'z'));

const FramerCase kCases[] = {
    {"TwoMessagesInOnePayload", {{{k10 + k6}, 1, {{1, "abcdef"}, {2, "ab"}}}}},
    {"MessageSplitOverTwoBatches", {{{k10.substr(0, 7)}, 1, {}}, {{k10.substr(7)}, 1, {{1, "abcdef"}}}}},
    {"HeaderSplitOverTwoBatches",
     {{{k10.substr(0, 3)}, 1, {}}, {{k10.substr(3) + k6}, 1, {{1, "abcdef"}, {2, "ab"}}}}},
    {"MessageSplitOverDatagramsOfOneBatch",
     {{Cut(k6 + k10 + k6, 5), 1, {{2, "ab"}, {1, "abcdef"}, {2, "ab"}}}}},
    {"LongestMessageOverManyDatagrams",
     {{Cut(kBig + k6, 1008), 1, {{3, std::string(65531, 'z')}, {2, "ab"}}}}},
    {"EmptyDatagramsAndBatches", {{{}, 1, {}}, {{"", k6, ""}, 1, {{2, "ab"}}}, {{}, 1, {}}}},
    {"HeaderOnlyMessage", {{{Msg(2, "")}, 1, {{2, ""}}}}},
    {"MessageAtItsTypesLimit", {{{Msg(1, std::string(96, 'm'))}, 1, {{1, std::string(96, 'm')}}}}},
    {"LengthThreeIsBad", {{{Msg(1, "", 3)}, 0, {}}, {{k6}, 0, {}}}},
    {"LengthZeroIsBad", {{{Msg(1, "", 0) + k6}, 0, {}}}},
    {"LongerThanItsTypeMayBe", {{{Msg(2, "abc")}, 0, {}}}},
    {"TypeNeverSigned", {{{Msg(9, "")}, 0, {}}}},
    {"BadLengthIsSeenBeforeTheMessageIsWhole", {{{Msg(2, "", 500).substr(0, 4)}, 0, {}}}},
    {"MessagesBeforeABadOneAreKept",
     {{{k6 + k10 + Msg(1, "", 2)}, 0, {{2, "ab"}, {1, "abcdef"}}}, {{k6}, 0, {}}}},
};

class Framer : public ::testing::TestWithParam<FramerCase> {};

TEST_P(Framer, CutsMessages) {
  CZqNetwork_U_Parser_Signer table;
  table.Sign(1, 100);
  table.Sign(2, 6);
  table.Sign(3, 65535);
  CZqNetwork_U_Parser parser;
  int n = 0;
  for (const Call& call : GetParam().calls) {
    SCOPED_TRACE("call " + std::to_string(++n));
    CZqNetwork_U_Stuff batch = Batch(call.payloads);
    EXPECT_EQ(parser.Parser(&batch, &table), call.result);
    uint32_t count = 0;
    CZqNetwork_U_Parser_Msg** msgs = parser.Msgs(count);
    ASSERT_EQ(count, call.msgs.size());
    for (uint32_t i = 0; i < count; ++i) {
      EXPECT_EQ(msgs[i]->Type(), call.msgs[i].first);
      EXPECT_EQ(msgs[i]->Len(), call.msgs[i].second.size() + 4);
      EXPECT_EQ(std::string(msgs[i]->Body(), msgs[i]->BodyLen()), call.msgs[i].second);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Framer, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FramerState, WaitingBytesMoveWithTheFramer) {
  CZqNetwork_U_Parser_Signer table;
  table.Sign(1, 100);
  CZqNetwork_U_Parser parser;
  CZqNetwork_U_Stuff first = Batch({k6.substr(0, 0) + Msg(1, "xy") + k10.substr(0, 5)});
  ASSERT_EQ(parser.Parser(&first, &table), 1);
  EXPECT_EQ(parser.Count(), 1u);
  EXPECT_EQ(parser.Waiting(), 5u);
  CZqNetwork_U_Parser moved(std::move(parser));
  EXPECT_EQ(parser.Waiting(), 0u);
  CZqNetwork_U_Stuff second = Batch({k10.substr(5)});
  ASSERT_EQ(moved.Parser(&second, &table), 1);
  uint32_t count = 0;
  CZqNetwork_U_Parser_Msg** msgs = moved.Msgs(count);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(std::string(msgs[0]->Body(), msgs[0]->BodyLen()), "abcdef");
  EXPECT_EQ(moved.Waiting(), 0u);
  // No batch: only what waits is cut; no table: the framer refuses.
  EXPECT_EQ(moved.Parser(nullptr, &table), 1);
  EXPECT_EQ(moved.Count(), 0u);
  EXPECT_EQ(moved.Parser(&second, nullptr), 0);
  EXPECT_TRUE(moved.Failed());
}

TEST(FramerSigner, SignQueryReplaceAndCopies) {
  CZqNetwork_U_Parser_Signer table;
  EXPECT_EQ(table.Query(0), 0);
  EXPECT_EQ(table.Query(65535), 0);
  table.Sign(7, 200);
  table.Sign(65535, 9);
  EXPECT_EQ(table.Query(7), 200);
  EXPECT_EQ(table.Query(6), 0);
  EXPECT_EQ(table.Query(65535), 9);
  table.Sign(7, 50);
  EXPECT_EQ(table.Query(7), 50);
  CZqNetwork_U_Parser_Signer copy = table;
  table.Sign(7, 1);
  EXPECT_EQ(copy.Query(7), 50);
  CZqNetwork_U_Parser_Signer moved = std::move(copy);
  EXPECT_EQ(moved.Query(65535), 9);
  copy = moved;
  EXPECT_EQ(copy.Query(7), 50);
}

}  // namespace
