// The address history files: newest first in the file, byte order from
// Load, the marker rule, and a round trip through a fresh object.
#include <gtest/gtest.h>

#include "client/settings/AddressHistory.h"
#include "support/TestSupport.h"

namespace {

TEST(AddressHistory, RoundTripNewestFirstInTheFileByteOrderFromLoad) {
  testsupport::TempDir dir;
  CServerAddressHistory h(dir.path().string());
  h.EnsureFile();
  EXPECT_TRUE(h.Load().empty());
  h.Add("10.0.0.9");
  h.Add("10.0.0.10");
  h.Add("10.0.0.10");  // no Load between: the file gets it twice
  const std::string text = testsupport::readFile(dir / "histroyIP.xml");
  const size_t marker = text.find("<histroyIP", text.find("<histroyIPxml") + 1);
  ASSERT_NE(marker, std::string::npos);
  EXPECT_LT(marker, text.find("10.0.0.10"));
  EXPECT_LT(text.find("10.0.0.10"), text.find("10.0.0.9"));

  CServerAddressHistory fresh(dir.path().string());
  EXPECT_EQ(fresh.Load(), (std::set<std::string>{"10.0.0.10", "10.0.0.9"}));
  fresh.Add("10.0.0.9");  // known since the Load: nothing is written
  EXPECT_EQ(testsupport::readFile(dir / "histroyIP.xml"), text);
  fresh.EnsureFile();  // an existing file stays
  EXPECT_EQ(testsupport::readFile(dir / "histroyIP.xml"), text);

  CRtspAddressHistory rtsp(dir.path().string());
  rtsp.EnsureFile();
  rtsp.Add("rtsp://cam/1");
  EXPECT_EQ(CRtspAddressHistory(dir.path().string()).Load(), (std::set<std::string>{"rtsp://cam/1"}));
  EXPECT_NE(testsupport::readFile(dir / "histroyRtsp.xml").find("<histroyRtspxml>"), std::string::npos);
}

TEST(AddressHistory, FilesWithoutTheMarkerOrDamagedAreNotWritten) {
  testsupport::TempDir dir;
  const std::string noMarker = "<histroyIPxml><IP IP=\"1.2.3.4\"/></histroyIPxml>";
  testsupport::writeFile(dir / "histroyIP.xml", noMarker);
  CServerAddressHistory h(dir.path().string());
  EXPECT_EQ(h.Load(), (std::set<std::string>{"1.2.3.4"}));
  h.Add("5.6.7.8");
  EXPECT_EQ(testsupport::readFile(dir / "histroyIP.xml"), noMarker);

  testsupport::writeFile(dir / "histroyIP.xml", "<histroyIPxml><histroyIP/><IP IP=");
  EXPECT_TRUE(h.Load().empty());
  h.Add("5.6.7.8");
  EXPECT_EQ(testsupport::readFile(dir / "histroyIP.xml"), "<histroyIPxml><histroyIP/><IP IP=");
}

}  // namespace
