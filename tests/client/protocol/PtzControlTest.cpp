// The local PTZ camera: the dialog's buttons and the remote record as
// command codes, and the notice while no device is open, at most once per
// 1001 ms on each path (an injected clock).
#include <gtest/gtest.h>

#include <vector>

#include "client/protocol/PtzControl.h"

namespace {

using namespace std::chrono_literals;

struct FakeDevice : ptz::Device {
  bool open = true;
  std::vector<ptz::DeviceCall> calls;
  bool IsOpen() const override { return open; }
  bool Command(int code, int address, bool pressed) override {
    calls.push_back({code, address, pressed});
    return true;
  }
};

TEST(PtzControl, ButtonsMapToTheirCommands) {
  const std::vector<std::pair<int, int>> table = {{1079, 1},  {1080, 2}, {1113, 3}, {1078, 4}, {1114, 5},
                                                  {1026, 6},  {1025, 7}, {1027, 8}, {1028, 9}, {1029, 10},
                                                  {1030, 11}, {4242, 9}, {0, 9}};
  for (const auto& [button, code] : table) EXPECT_EQ(ptz::ButtonCommand(button), code) << button;
}

TEST(PtzControl, RemoteRecordsPassTheCameraCommandsOnly) {
  struct Case {
    int command, flag, value;
    std::optional<ptz::DeviceCall> call;
  };
  const int port = 4;
  const std::vector<Case> cases = {
      {1, 1, 9, ptz::DeviceCall{1, port, true}},
      {11, 0, 9, ptz::DeviceCall{11, port, false}},
      {15, 1, 0, ptz::DeviceCall{15, port, true}},
      {13, 1, 7, ptz::DeviceCall{13, 7, true}},
      {14, 0, 3, ptz::DeviceCall{14, 3, false}},
      {0, 1, 1, std::nullopt},
      {12, 1, 1, std::nullopt},
      {16, 1, 1, std::nullopt},
      {255, 1, 1, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ptz::RemoteCall(c.command, c.flag, c.value, port), c.call) << c.command;

  // Through the control on an open device: command 12 reaches nothing.
  FakeDevice device;
  std::vector<std::string> posted;
  ptz::Control control([&](const std::string& t) { posted.push_back(t); });
  control.SetDevice(&device);
  control.SetComPort(port);
  control.Execute(12, 1, 1);
  EXPECT_TRUE(device.calls.empty());
  control.Execute(13, 1, 5);
  control.OnButton(1113, true);
  control.OnButton(1113, false);
  const std::vector<ptz::DeviceCall> expected = {{13, 5, true}, {3, port, true}, {3, port, false}};
  EXPECT_EQ(device.calls, expected);
  EXPECT_TRUE(posted.empty());
}

TEST(PtzControl, WithoutADeviceEachPathTellsTheUserAtMostOncePer1001Ms) {
  std::chrono::milliseconds now{50'000};
  std::vector<std::string> posted;
  ptz::Control control([&](const std::string& t) { posted.push_back(t); }, [&] { return now; });
  FakeDevice closed;
  closed.open = false;
  for (ptz::Device* device : {static_cast<ptz::Device*>(nullptr), static_cast<ptz::Device*>(&closed)}) {
    posted.clear();
    control.SetDevice(device);
    now += 10s;
    control.OnButton(1079, true);
    now += 400ms;
    control.OnButton(1079, false);  // within the second: silent
    ASSERT_EQ(posted, std::vector<std::string>{ptz::kNotConnected});
    control.Execute(1, 1, 0);  // the remote path keeps its own time
    EXPECT_EQ(posted.size(), 2u);
    now += 600ms;  // 1000 ms after the first
    control.OnButton(1079, true);
    EXPECT_EQ(posted.size(), 2u);
    now += 1ms;  // 1001 ms
    control.OnButton(1079, true);
    EXPECT_EQ(posted.size(), 3u);
    now += 1s;  // the remote path: 1600 ms after its notice
    control.Execute(12, 1, 0);
    EXPECT_EQ(posted.size(), 4u) << "any remote command without a device tells it";
  }
  EXPECT_TRUE(closed.calls.empty());
}

}  // namespace
