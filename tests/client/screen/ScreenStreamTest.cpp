#include <gtest/gtest.h>

#include "client/screen/ScreenStream.h"

using namespace screen;

TEST(ScreenShareStream, CaptureSizeRounding) {
  struct Case {
    int source, width, height;
  } cases[] = {{1080, 1072, 1076}, {900, 896, 900}, {768, 768, 768}, {1366, 1360, 1364},
               {1920, 1920, 1920}, {16, 16, 16},    {15, 0, 4},      {0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(CaptureWidth(c.source), c.width) << c.source;
    EXPECT_EQ(CaptureHeight(c.source), c.height) << c.source;
  }
}

TEST(ScreenShareStream, SequenceWrapsToOneAfter0x7FFFFFFD) {
  int32_t s = 0x7FFFFFFB;
  std::vector<int32_t> seen;
  for (int i = 0; i < 4; ++i) seen.push_back(s = NextSequence(s));
  EXPECT_EQ(seen, (std::vector<int32_t>{0x7FFFFFFC, 0x7FFFFFFD, 1, 2}));
  EXPECT_EQ(NextSequence(0), 1);
  EXPECT_EQ(NextSequence(0x7FFFFFFF), 1);
}

TEST(ScreenShareStream, GoldenRecordBytes) {
  const std::vector<uint8_t> payload = {0x00, 0x00, 0x00, 0x01, 0x65};
  const auto r = MakeScreenStreamRecord(0x01020304, true, "alice", payload);
  std::vector<uint8_t> golden(45, 0);
  golden[0] = 3;   // data
  golden[1] = 73;  // the screen stream
  golden[2] = 0;   // bottom-up rows
  golden[3] = 1;   // key picture
  golden[4] = 0x04, golden[5] = 0x03, golden[6] = 0x02, golden[7] = 0x01;
  const char name[] = "alice";
  std::copy(name, name + 5, golden.begin() + 8);
  std::copy(payload.begin(), payload.end(), golden.begin() + 40);
  EXPECT_EQ(r, golden);
}

TEST(ScreenShareStream, NameIsCutTo29BytesWithItsZero) {
  const std::string n29(29, 'x'), n35(35, 'y');
  auto r = MakeScreenStreamRecord(1, false, n29, {});
  ASSERT_EQ(r.size(), 40u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[8]), 29), n29);
  EXPECT_EQ(r[37], 0);
  r = MakeScreenStreamRecord(1, false, n35, {});
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[8]), 29), std::string(29, 'y'));
  EXPECT_EQ(r[37], 0);
  EXPECT_EQ(r[38], 0);
  // A GBK name is cut at a whole character: "张" is two bytes, 15 of them
  // are 30 bytes, so 14 (28 bytes) stay.
  std::string zhang;
  for (int i = 0; i < 15; ++i) zhang += "张";
  r = MakeScreenStreamRecord(1, false, zhang, {});
  EXPECT_NE(r[8 + 27], 0);
  EXPECT_EQ(r[8 + 28], 0);
}
