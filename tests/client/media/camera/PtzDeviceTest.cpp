#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "client/media/camera/CPelcod.h"
#include "client/protocol/PtzControl.h"
#include "support/PseudoTerminal.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

constexpr uint8_t kMarker = 0xEE;  // written after each command: what came before it is the command's

// COM1 is the slave of a pseudo-terminal pair.
struct PtzDevice : testing::Test {
  testsupport::PseudoTerminal pty;
  int protocol = 0;
  void SetUp() override {
    ASSERT_FALSE(pty.slave.empty());
    ::setenv("TANDORA_SERIAL_PORTS", pty.slave.c_str(), 1);
  }
  void TearDown() override { ::unsetenv("TANDORA_SERIAL_PORTS"); }
  // The bytes up to the marker the driver writes after them.
  Bytes Sent(CPelcod& device, size_t expected) {
    EXPECT_TRUE(device.Write(Bytes{kMarker}));
    Bytes got = pty.Read(expected + 1);
    if (got.empty() || got.back() != kMarker) {
      ADD_FAILURE() << "the marker did not come where expected";
      return got;
    }
    got.pop_back();
    return got;
  }
};

Bytes Pelco(uint8_t address, uint8_t c1, uint8_t c2, uint8_t d1, uint8_t d2) {
  return {0xFF, address, c1, c2, d1, d2, static_cast<uint8_t>((address + c1 + c2 + d1 + d2) % 256)};
}

Bytes Join(std::initializer_list<Bytes> frames) {
  Bytes all;
  for (const Bytes& f : frames) all.insert(all.end(), f.begin(), f.end());
  return all;
}

struct Row {
  int code;
  int value;
  Bytes pelcoStart, pelcoStop, viscaStart, viscaStop;
};

TEST_F(PtzDevice, EachCommandSendsItsFramesOnPressAndRelease) {
  const Bytes pelcoStop = {0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01};
  const Bytes viscaHalt = {0x81, 0x01, 0x06, 0x01, 0x10, 0x10, 0x03, 0x03, 0xFF};
  const Bytes manualFocus = {0x81, 0x01, 0x04, 0x38, 0x03, 0xFF};
  const Bytes focusStop = {0x81, 0x01, 0x04, 0x08, 0x00, 0xFF};
  const Bytes zoomStop = {0x81, 0x01, 0x04, 0x07, 0x00, 0xFF};
  const Bytes irisClose = {0x81, 0x01, 0x04, 0x0B, 0x03, 0xFF};
  const Bytes irisOpen = {0x81, 0x01, 0x04, 0x0B, 0x02, 0xFF};
  const Bytes toPreset5 = {0x81, 0x01, 0x04, 0x3F, 0x02, 0x05, 0xFF};
  const Bytes storePreset61 = {0x81, 0x01, 0x04, 0x3F, 0x01, 0x3D, 0xFF};
  const Bytes home = {0x81, 0x01, 0x06, 0x05, 0xFF};
  const std::vector<Row> table = {
      {1,
       1,
       {0xFF, 0x01, 0x00, 0x08, 0x0A, 0x0A, 0x1D},
       pelcoStop,
       {0x81, 0x01, 0x06, 0x01, 0x00, 0x0A, 0x03, 0x01, 0xFF},
       viscaHalt},
      {2,
       1,
       Pelco(1, 0x00, 0x10, 0x0A, 0x0A),
       pelcoStop,
       {0x81, 0x01, 0x06, 0x01, 0x00, 0x0A, 0x03, 0x02, 0xFF},
       viscaHalt},
      {3,
       1,
       Pelco(1, 0x00, 0x04, 0x0A, 0x0A),
       pelcoStop,
       {0x81, 0x01, 0x06, 0x01, 0x0A, 0x00, 0x01, 0x03, 0xFF},
       viscaHalt},
      // The value is the Pelco-D address.
      {4,
       2,
       {0xFF, 0x02, 0x00, 0x02, 0x0A, 0x0A, 0x18},
       {0xFF, 0x02, 0x00, 0x00, 0x00, 0x00, 0x02},
       {0x81, 0x01, 0x06, 0x01, 0x0A, 0x00, 0x02, 0x03, 0xFF},
       viscaHalt},
      {5,
       1,
       Pelco(1, 0x00, 0x03, 0x00, 0x01),
       Pelco(1, 0x00, 0x03, 0x00, 0x02),
       {0x81, 0x01, 0x04, 0x38, 0x10, 0xFF},
       viscaHalt},
      {6, 1, Pelco(1, 0x01, 0x00, 0x0A, 0x0A), pelcoStop,
       Join({manualFocus, {0x81, 0x01, 0x04, 0x08, 0x03, 0xFF}}), focusStop},
      {7, 1, Pelco(1, 0x00, 0x80, 0x0A, 0x0A), pelcoStop,
       Join({manualFocus, {0x81, 0x01, 0x04, 0x08, 0x02, 0xFF}}), focusStop},
      {8, 1, Pelco(1, 0x00, 0x40, 0x0A, 0x0A), pelcoStop, {0x81, 0x01, 0x04, 0x07, 0x03, 0xFF}, zoomStop},
      {9, 1, Pelco(1, 0x00, 0x20, 0x0A, 0x0A), pelcoStop, {0x81, 0x01, 0x04, 0x07, 0x02, 0xFF}, zoomStop},
      {10, 1, Pelco(1, 0x04, 0x00, 0x0A, 0x0A), pelcoStop, irisClose, irisClose},
      {11, 1, Pelco(1, 0x02, 0x00, 0x0A, 0x0A), pelcoStop, irisOpen, irisOpen},
      {12, 1, {}, {}, {}, {}},
      // Presets: the value is the preset, the address the port (COM1).
      {13,
       5,
       {0xFF, 0x01, 0x00, 0x07, 0x00, 0x05, 0x0D},
       {0xFF, 0x01, 0x00, 0x07, 0x00, 0x05, 0x0D},
       toPreset5,
       toPreset5},
      {14, 61, Pelco(1, 0x00, 0x03, 0x00, 61), Pelco(1, 0x00, 0x03, 0x00, 61), storePreset61, storePreset61},
      {15, 1, Pelco(1, 0x00, 0x07, 0x00, 0x21), Pelco(1, 0x00, 0x07, 0x00, 0x21), home, home},
      {0, 1, {}, {}, {}, {}},
      {16, 1, {}, {}, {}, {}},
      {-1, 1, {}, {}, {}, {}},
  };
  for (int proto : {0, 1}) {
    protocol = proto;
    CPelcod device([this] { return protocol; });
    device.Open(1, 9600);
    ASSERT_TRUE(device.IsOpen());
    if (proto) {
      ASSERT_EQ(pty.Read(6), (Bytes{0x81, 0x01, 0x04, 0x00, 0x02, 0xFF}));
    }
    for (const Row& row : table) {
      for (bool start : {true, false}) {
        const Bytes& want =
            proto ? (start ? row.viscaStart : row.viscaStop) : (start ? row.pelcoStart : row.pelcoStop);
        EXPECT_EQ(device.Command(row.code, row.value, start), !want.empty());
        EXPECT_EQ(Sent(device, want.size()), want)
            << (proto ? "VISCA" : "Pelco-D") << " command " << row.code << (start ? " press" : " release");
      }
    }
  }
}

TEST_F(PtzDevice, PowersAViscaCameraOnAtEachOpenAsTheSettingSaysThen) {
  CPelcod device([this] { return protocol; });
  const Bytes powerOn = {0x81, 0x01, 0x04, 0x00, 0x02, 0xFF};
  protocol = 0;
  device.Open(1, 4800);
  EXPECT_EQ(Sent(device, 0), Bytes{});
  protocol = 2;  // any other value is VISCA
  device.Open(1, 4800);
  EXPECT_EQ(Sent(device, powerOn.size()), powerOn);
  device.Open(1, 19200);
  EXPECT_EQ(Sent(device, powerOn.size()), powerOn);
  EXPECT_TRUE(device.Command(8, 1, true));
  EXPECT_EQ(Sent(device, 6), (Bytes{0x81, 0x01, 0x04, 0x07, 0x03, 0xFF}));
  protocol = 0;
  device.Open(1, 19200);
  EXPECT_TRUE(device.Command(8, 1, true));
  EXPECT_EQ(Sent(device, 7), Pelco(1, 0x00, 0x40, 0x0A, 0x0A));
}

TEST_F(PtzDevice, ABadRateClosesThePortAndTheUserIsToldOncePerSecond) {
  protocol = 1;
  CPelcod device([this] { return protocol; });
  device.Open(1, 9600);
  ASSERT_TRUE(device.IsOpen());
  ASSERT_EQ(pty.Read(6).size(), 6u);

  std::vector<std::string> posted;
  std::chrono::milliseconds now{0};
  ptz::Control control([&](const std::string& text) { posted.push_back(text); }, [&] { return now; });
  control.SetDevice(&device);

  for (int baud : {0, 115200, -1}) {
    device.Open(1, baud);
    EXPECT_FALSE(device.IsOpen()) << baud;
    EXPECT_FALSE(device.Command(1, 1, true));
  }
  device.Open(2, 9600);  // no device behind COM2
  EXPECT_FALSE(device.IsOpen());
  // Not even the power-on frame went out; the line is closed.
  EXPECT_EQ(pty.Read(1, 300ms), Bytes{});

  control.OnButton(1079, true);
  now = 400ms;
  control.OnButton(1079, false);
  EXPECT_EQ(posted, std::vector<std::string>{ptz::kNotConnected});
  now = 1500ms;
  control.OnButton(1079, true);
  EXPECT_EQ(posted.size(), 2u);
}

TEST_F(PtzDevice, ClosesTheLineWhenItGoes) {
  {
    CPelcod device([] { return 0; });
    device.Open(1, 1200);
    ASSERT_TRUE(device.IsOpen());
    ASSERT_TRUE(device.Command(3, 1, true));
    ASSERT_EQ(pty.Read(7).size(), 7u);
  }
  // The last holder of the slave is gone: the master hangs up.
  pollfd p{pty.master, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 10000), 1);
  EXPECT_TRUE(p.revents & POLLHUP);
}

}  // namespace
