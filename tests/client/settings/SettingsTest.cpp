// Client.ini through CClientSettings: the loaded keys and their defaults as
// a table, values written and read back (misspelt keys included), unknown
// and damaged files, the Base64 codec and the protected password.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "client/settings/CClientSettings.h"
#include "common/util/Base64.h"
#include "common/util/CIniFile.h"
#include "kernel/CZqKernel_String.h"
#include "support/TestSupport.h"

namespace {

struct SettingsFixture : ::testing::Test {
  testsupport::TempDir dir;
  std::string ini() const { return (dir / "Client.ini").string(); }
  std::string keyFile() const { return (dir / "cfg" / "secret.key").string(); }
  std::unique_ptr<CClientSettings> Make(const std::string& key = {}) {
    return std::make_unique<CClientSettings>(
        ini(), std::make_unique<secret::DataProtection>("TandoraTest", key.empty() ? keyFile() : key, false));
  }
  std::optional<std::string> FileValue(const std::string& key) const {
    return CIniFile(ini()).Lookup("Client", key);
  }
};

struct Loaded {
  const char* key;
  std::function<std::string(CClientSettings&)> get;
  const char* byDefault;  // after loading without the key
  const char* fromFile;   // the file's value ...
  const char* expected;   // ... as the getter gives it
};

const std::vector<Loaded> kLoaded = {
    {"username", [](CClientSettings& s) { return s.GetUserName(); }, "", "张三", "张三"},
    {"ip", [](CClientSettings& s) { return s.GetServerIp(); }, "127.0.0.1", "localhost", "127.0.0.1"},
    {"imageWidth", [](CClientSettings& s) { return std::to_string(s.GetImageWidth()); }, "352", "640", "640"},
    {"imageHeigth", [](CClientSettings& s) { return std::to_string(s.GetImageHeight()); }, "288", "480",
     "480"},
    {"group", [](CClientSettings& s) { return std::to_string(s.GetGroup()); }, "1", " 12abc", "12"},
    {"fps", [](CClientSettings& s) { return std::to_string(s.GetVideoFps()); }, "25", "abc", "0"},
    {"bps", [](CClientSettings& s) { return std::to_string(s.GetVideoBps()); }, "0", "-512", "-512"},
    {"controlPort", [](CClientSettings& s) { return std::to_string(s.GetControlPort()); }, "7210", "17210",
     "17210"},
    {"audioPort", [](CClientSettings& s) { return std::to_string(s.GetAudioPort()); }, "7202", "7302",
     "7302"},
    {"videoPort", [](CClientSettings& s) { return std::to_string(s.GetVideoPort()); }, "7204", "7304",
     "7304"},
    {"videoCodec", [](CClientSettings& s) { return s.GetVideoCodec(); }, "", "H264", "H264"},
    {"chaircontrol", [](CClientSettings& s) { return std::to_string(s.GetChairControl()); }, "0", "1", "1"},
    {"isVBR", [](CClientSettings& s) { return std::to_string(s.GetIsVBR()); }, "0", "1", "1"},
    {"IsDeinterlace", [](CClientSettings& s) { return std::to_string(s.GetIsDeinterlace()); }, "0", "1", "1"},
    {"BannerStr", [](CClientSettings& s) { return s.GetBannerStr(); }, "", "欢迎", "欢迎"},
    {"bannerSite", [](CClientSettings& s) { return std::to_string(s.GetBannerSite()); }, "0", "2", "2"},
};

TEST_F(SettingsFixture, LoadedKeysHaveTheirDefaultsAndAreWrittenBackExceptThePorts) {
  auto s = Make();
  s->LoadFromIni();  // no file yet
  for (const Loaded& k : kLoaded) {
    EXPECT_EQ(k.get(*s), k.byDefault) << k.key;
    const bool port = std::string(k.key).find("Port") != std::string::npos;
    EXPECT_EQ(FileValue(k.key).has_value(), !port) << k.key;
  }
  EXPECT_EQ(FileValue("imageHeigth"), "288");  // the key keeps its spelling
  EXPECT_EQ(s->GetFilePort(), 7206);
  EXPECT_EQ(s->GetReservedPort(), 60500);
}

TEST_F(SettingsFixture, ValuesOfTheFileAreLoadedAndUnknownLinesKept) {
  std::string text = "; written by hand\r\n[Other]\r\nfps=99\r\n[client]\r\n";
  for (const Loaded& k : kLoaded) text += std::string(k.key) + " = " + k.fromFile + "\r\n";
  text += "unknownKey=keep me\r\n";
  testsupport::writeFile(dir / "Client.ini", CZqKernel_String::UTF82Ansi(text));
  auto s = Make();
  testing::internal::CaptureStdout();
  s->LoadFromIni();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "resolving the server's name prints nothing";
  for (const Loaded& k : kLoaded) EXPECT_EQ(k.get(*s), k.expected) << k.key;
  // Written back in the setters' form; what the client does not know stays.
  EXPECT_EQ(FileValue("group"), "12");
  EXPECT_EQ(FileValue("ip"), "127.0.0.1");
  EXPECT_EQ(FileValue("controlPort"), "17210");
  EXPECT_EQ(FileValue("unknownKey"), "keep me");
  EXPECT_EQ(CIniFile(ini()).ReadString("Other", "fps"), "99");
  EXPECT_EQ(testsupport::readFile(dir / "Client.ini").find("; written by hand"), 0u);
}

TEST_F(SettingsFixture, DamagedFilesLoadWithoutLosingAnything) {
  static const char kJunk[] = "\xff\xfe\x00\x01=\r\n[\r\n=7\r\n[Client]\r\nfps=\x81\r\nimageWidth\r\n\x00";
  testsupport::writeFile(dir / "Client.ini", std::string(kJunk, sizeof kJunk - 1));
  auto s = Make();
  s->LoadFromIni();
  EXPECT_EQ(s->GetVideoFps(), 0);  // a value without digits
  EXPECT_EQ(s->GetImageWidth(), 352);
  // The next start reads what this one wrote.
  auto again = Make();
  again->LoadFromIni();
  EXPECT_EQ(again->GetImageWidth(), 352);
  EXPECT_EQ(again->GetVideoFps(), 0);
}

TEST_F(SettingsFixture, SettersWriteAtOnceAndTheFileGettersReadThem) {
  auto s = Make();
  s->SetFileBandwidth(512);
  s->SetNetworkType(3);
  s->SetHardwareAC(1);
  s->SetPtzProtocol(2);
  s->SetBannerSpeex(3);
  s->SetBannerColor(0xFFFFFFFFu);
  s->SetTextColor(0x00FF8040u);
  s->SetRecordScreenPath("/录像");
  s->SetImageHeight(720);
  s->SetRoomName("局域网会议室");
  EXPECT_EQ(FileValue("fileBandwidth"), "512");  // the getters ask with a trailing blank
  EXPECT_EQ(FileValue("hardrwareAC"), "1");
  EXPECT_EQ(FileValue("protocal"), "2");
  EXPECT_EQ(FileValue("bannerColor"), "4294967295");
  EXPECT_EQ(FileValue("roomName"), CZqKernel_String::UTF82Ansi("局域网会议室"));

  auto fresh = Make();  // file getters see the file, loaded ones after loading
  EXPECT_EQ(fresh->GetFileBandwidth(), 512);
  EXPECT_EQ(fresh->GetNetworkType(), 3);
  EXPECT_EQ(fresh->GetHardwareAC(), 1);
  EXPECT_EQ(fresh->GetPtzProtocol(), 2);
  EXPECT_EQ(fresh->GetBannerSpeex(), 3);
  EXPECT_EQ(fresh->GetBannerColor(), 0xFFFFFFFFu);
  EXPECT_EQ(fresh->GetTextColor(), 0x00FF8040u);
  EXPECT_EQ(fresh->GetRecordScreenPath(), "/录像");
  fresh->LoadFromIni();
  EXPECT_EQ(fresh->GetImageHeight(), 720);
}

TEST(Base64, EncodesAndDecodesWithItsStoppingRules) {
  struct Case {
    std::string text;
    std::string bytes;
    bool ok;
  } cases[] = {
      {"", "", true},
      {"YQ==", "a", true},
      {"YWI=", "ab", true},
      {"YWJj", "abc", true},
      {"YWJjZA==", "abcd", true},
      {"YWJj!ZA==", "abc", true},  // stops at the first other character
      {"YWJjZA", "abc", false},    // a short group
      {"YWJjZ===", "abc", false},  // three '='
      {"YWJjZ=A=", "abc", false},  // a character after '='
  };
  for (const Case& c : cases) {
    bool ok = false;
    EXPECT_EQ(base64::Decode(c.text, &ok), c.bytes) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
    if (c.ok && c.text.find('!') == std::string::npos) {
      EXPECT_EQ(base64::Encode(c.bytes), c.text);
    }
  }
}

TEST_F(SettingsFixture, PasswordIsStoredProtectedAndOlderFormsAreReadOnce) {
  const std::string pw = "secret1234";  // ten characters
  auto s = Make();
  s->SetPassword(pw);
  const std::string stored = FileValue("password").value_or("");
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(stored.find(pw), std::string::npos);
  EXPECT_NE(stored, base64::Encode(base64::Encode(pw)));
  EXPECT_EQ(base64::Decode(stored).find(pw), std::string::npos);
  EXPECT_EQ(Make()->GetPassword(), pw);
  struct stat st;
  ASSERT_EQ(::stat(keyFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Another user's key cannot read it, and the value is kept.
  EXPECT_EQ(Make((dir / "other.key").string())->GetPassword(), "");
  EXPECT_EQ(FileValue("password"), stored);

  // The older form: Base64 twice. Read once, then stored protected.
  CIniFile(ini()).WriteString("Client", "password", base64::Encode(base64::Encode(pw)), true);
  EXPECT_EQ(Make()->GetPassword(), pw);
  const std::string rewritten = FileValue("password").value_or("");
  EXPECT_NE(rewritten, base64::Encode(base64::Encode(pw)));
  EXPECT_EQ(Make()->GetPassword(), pw);

  // The speech credentials likewise: a clear value is taken once.
  CIniFile(ini()).WriteString("Client", "Secret_key", "sk-123", true);
  EXPECT_EQ(Make()->GetSecretKey(), "sk-123");
  EXPECT_NE(FileValue("Secret_key"), "sk-123");
  EXPECT_EQ(Make()->GetSecretKey(), "sk-123");
  // And the network camera's ONVIF password, set or found in clear.
  Make()->SetOnvifPassword("cam pw");
  EXPECT_EQ(FileValue("onvifPassword").value_or("").find("cam pw"), std::string::npos);
  EXPECT_EQ(Make()->GetOnvifPassword(), "cam pw");
  CIniFile(ini()).WriteString("Client", "onvifPassword", "12345", true);
  EXPECT_EQ(Make()->GetOnvifPassword(), "12345");
  EXPECT_NE(FileValue("onvifPassword"), "12345");
  EXPECT_EQ(Make()->GetOnvifPassword(), "12345");
  // A key file others may read is not used.
  ::chmod(keyFile().c_str(), 0644);
  EXPECT_EQ(Make()->GetPassword(), "");
}

}  // namespace
