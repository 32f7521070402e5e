// The ONVIF queries against the tests' stand-in camera on loopback, in the
// test's own network namespace: the addresses found in the profiles'
// order with the credentials put in, an empty entry for an address
// without "//" and for one too long, and a wrong password or no profile
// finding nothing, each with its line.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "LoopbackPort.h"
#include "client/media/camera/OnvifDiscovery.h"
#include "support/BuildPath.h"
#include "support/TestSupport.h"

extern char** environ;

namespace {

using cameratest::Connects;

using namespace std::chrono_literals;

class OnvifDiscovery : public testing::Test {
 protected:
  static void SetUpTestSuite() { s_own = testsupport::enterOwnNetworkNamespace(); }
  void SetUp() override {
    if (!s_own) GTEST_SKIP() << "no network namespace of the test's own";
  }
  // The stand-in on `port` (device) and `port` + 1 (media).
  bool StandIn(int port, const std::vector<std::string>& uris) {
    std::vector<std::string> args = {ONVIF_STAND_IN, std::to_string(port), "admin", "p@ss w"};
    args.insert(args.end(), uris.begin(), uris.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    child.Adopt(pid);
    return testsupport::waitUntil([&] { return Connects(port) && Connects(port + 1); }, 10s);
  }
  static std::string Device(int port) {
    return "http://127.0.0.1:" + std::to_string(port) + "/onvif/device_service";
  }

  static inline bool s_own = false;
  testsupport::ChildProcess child;
};

TEST_F(OnvifDiscovery, FindsTheProfilesAddressesInOrderWithTheCredentials) {
  const std::string tooLong = "rtsp://127.0.0.1/" + std::string(128 - 17, 'a');
  ASSERT_EQ(tooLong.size(), 128u);
  ASSERT_TRUE(StandIn(
      8080, {"rtsp://127.0.0.1:8554/h264", "rtsp://127.0.0.1:8554/hevc", "127.0.0.1/plain", tooLong}));
  std::vector<std::string> found = {"kept"};
  testing::internal::CaptureStdout();
  const bool ok = QueryStreamUris(Device(8080), {"admin", "p@ss w"}, found);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ok);
  EXPECT_EQ(found, (std::vector<std::string>{"kept", "rtsp://admin:p%40ss%20w@127.0.0.1:8554/h264",
                                             "rtsp://admin:p%40ss%20w@127.0.0.1:8554/hevc", "", ""}));
  EXPECT_NE(out.find("Not enough cache!\n"), std::string::npos);
  EXPECT_NE(out.find("can't found '//', src uri is: 127.0.0.1/plain.\n"), std::string::npos);
  EXPECT_NE(out.find("================= + dump_trt__GetProfilesResponse + >>>"), std::string::npos);
  EXPECT_NE(out.find("   |- Name: mainStream"), std::string::npos);
  EXPECT_NE(out.find("      |- Encoding: H264"), std::string::npos);
  EXPECT_EQ(out.find("p@ss"), std::string::npos) << "the password is never shown";
}

TEST_F(OnvifDiscovery, AWrongPasswordOrNoProfileFindsNothing) {
  ASSERT_TRUE(StandIn(8090, {"rtsp://127.0.0.1:8554/h264"}));
  std::vector<std::string> found;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(QueryStreamUris(Device(8090), {"admin", "wrong"}, found));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(found.empty());
  EXPECT_NE(out.find("[soap] GetCapabilities error: "), std::string::npos) << out;
  EXPECT_NE(out.find("[soap] GetProfiles error: "), std::string::npos) << out;
  child.Kill();

  ASSERT_TRUE(StandIn(8100, {}));
  EXPECT_FALSE(QueryStreamUris(Device(8100), {"admin", "p@ss w"}, found));
  EXPECT_TRUE(found.empty());
}

}  // namespace
