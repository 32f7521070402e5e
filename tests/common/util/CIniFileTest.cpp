// The INI rules the settings code relies on, as tables of file texts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "common/util/CIniFile.h"
#include "common/util/ProgramFolder.h"
#include "support/TestSupport.h"

namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

struct ReadCase {
  const char* name;
  std::string text;
  const char* section;
  const char* key;
  std::string expected;  // ReadString with the default "DEF"
};

std::string gbk(std::size_t pairs) {
  std::string s;
  for (std::size_t i = 0; i < pairs; ++i) s += "\xD6\xD0";  // one double-byte character, repeated
  return s;
}

TEST(IniFileRead, FollowsTheProfileRules) {
  const std::string longAscii(400, 'x');
  const std::string utf8Long = std::string(2, 'a') + [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += "\xE4\xB8\xAD";
    return s;
  }();
  const std::vector<ReadCase> cases = {
      {"plain", "[Client]\r\nip=10.0.0.1\r\n", "Client", "ip", "10.0.0.1"},
      {"missing key", "[Client]\r\nip=1\r\n", "Client", "port", "DEF"},
      {"missing section", "[Other]\r\nip=1\r\n", "Client", "ip", "DEF"},
      {"section and key without case", "[cLiEnT]\nIP=2\n", "CLIENT", "ip", "2"},
      {"blanks around names", "[  Client  ]\n   fileBandwidth   =  512  \n", " Client", "fileBandwidth ",
       "512"},
      {"first section wins", "[Client]\na=1\n[Client]\na=2\nb=3\n", "Client", "a", "1"},
      {"later duplicate section is not searched", "[Client]\na=1\n[client]\nb=3\n", "Client", "b", "DEF"},
      {"first key wins", "[Client]\na=1\nA=2\n", "Client", "a", "1"},
      {"first key without '=' hides a later one", "[Client]\na\na=2\n", "Client", "a", "DEF"},
      {"comment is no key", "[Client]\n;a=1\n  ; a=2\na=3\n", "Client", "a", "3"},
      {"empty value", "[Client]\na=\n", "Client", "a", ""},
      {"value keeps inner blanks, '=' and ';'", "[Client]\na = x = y ; z \n", "Client", "a", "x = y ; z"},
      {"double quotes go", "[Client]\na=\" spaced \"\n", "Client", "a", " spaced "},
      {"single quotes go", "[Client]\na='q'\n", "Client", "a", "q"},
      {"unmatched quote stays", "[Client]\na=\"q'\n", "Client", "a", "\"q'"},
      {"lone quote stays", "[Client]\na=\"\n", "Client", "a", "\""},
      {"header with text after it", "[Client] ; main\na=1\n", "Client", "a", "1"},
      {"header without ']' is no header", "[Client\na=1\n", "Client", "a", "DEF"},
      {"keys before any header", "a=0\n[Client]\na=1\n", "", "a", "0"},
      {"CRLF", "[Client]\r\na=1\r\nb=2\r\n", "Client", "b", "2"},
      {"LF without final line end", "[Client]\na=1\nb=2", "Client", "b", "2"},
      {"CR only", "[Client]\ra=1\rb=2\r", "Client", "b", "2"},
      {"UTF-8 byte order mark", "\xEF\xBB\xBF[Client]\na=1\n", "Client", "a", "1"},
      {"GBK bytes pass", "[Client]\nroomName=\xBB\xE1\xD2\xE9\xCA\xD2\n", "Client", "roomName",
       "\xBB\xE1\xD2\xE9\xCA\xD2"},
      {"GBK section name", "[\xBB\xE1\xD2\xE9]\na=1\n", "\xBB\xE1\xD2\xE9", "a", "1"},
      // 0xD2 0x41 and 0xD2 0x61 are two different characters, not one in two cases.
      {"GBK trail byte is not case folded", "[Client]\n\xD2\x41=1\n", "Client", "\xD2\x61", "DEF"},
      {"long value capped at 259", "[Client]\na=" + longAscii + "\n", "Client", "a",
       longAscii.substr(0, 259)},
      {"GBK value never cut inside a character", "[Client]\na=x" + gbk(200) + "\n", "Client", "a",
       "x" + gbk(129)},
      {"GBK cut one short", "[Client]\na=xx" + gbk(200) + "\n", "Client", "a", "xx" + gbk(128)},
      {"UTF-8 value cut on a boundary", "[Client]\na=" + utf8Long + "\n", "Client", "a",
       utf8Long.substr(0, 257)},
  };
  TempDir dir;
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir / "t.ini", c.text);
    CIniFile ini((dir / "t.ini").string());
    EXPECT_EQ(ini.ReadString(c.section, c.key, "DEF"), c.expected);
  }
}

TEST(IniFileRead, MissingFileGivesEmptyTextAndDefaults) {
  TempDir dir;
  CIniFile ini((dir / "none.ini").string());
  EXPECT_EQ(ini.ReadString("Client", "ip"), "");
  EXPECT_EQ(ini.ReadInt("Client", "penColor", 255), 255);
  EXPECT_FALSE(ini.Lookup("Client", "ip"));
  // A folder where the file should be reads as missing too.
  std::filesystem::create_directory(dir / "folder.ini");
  EXPECT_EQ(CIniFile((dir / "folder.ini").string()).ReadString("Client", "ip", "d"), "d");
}

TEST(IniFileRead, NumbersAsTheProfileFunctionsConvertThem) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"42", 42},   {"  -7", -7},   {"+5", 5}, {"0x1F", 31},       {"0b101", 5},
      {"abc", 0},   {"12abc", 12},  {"", 99},  {"4294967295", -1}, {"4294967296", 0},
      {"\"8\"", 8}, {"-0x10", -16}, {"07", 7},
  };
  TempDir dir;
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value);
    writeFile(dir / "n.ini", "[Client]\nn=" + value + "\n");
    EXPECT_EQ(CIniFile((dir / "n.ini").string()).ReadInt("Client", "n", 99), expected);
  }
  EXPECT_EQ(CIniFile((dir / "n.ini").string()).ReadInt("Client", "missing", 99), 99);
}

struct WriteCase {
  const char* name;
  std::string before;
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};

TEST(IniFileWrite, ChangesOneLineAndKeepsTheRest) {
  const std::string base =
      "; settings of the client\r\n"
      "[Client]\r\n"
      "ip = 10.0.0.1\r\n"
      "; the room\r\n"
      "group=1\r\n"
      "\r\n"
      "[BgSettings]\r\n"
      "CustomBgPath=\xD6\xD0.jpg\r\n";
  const std::vector<WriteCase> cases = {
      {"existing key keeps its spacing", base, "client", "IP", "10.0.0.2",
       "; settings of the client\r\n[Client]\r\nip = 10.0.0.2\r\n; the "
       "room\r\ngroup=1\r\n\r\n[BgSettings]\r\n"
       "CustomBgPath=\xD6\xD0.jpg\r\n"},
      {"new key after the last key of its section", base, "Client", "fps", "25",
       "; settings of the client\r\n[Client]\r\nip = 10.0.0.1\r\n; the room\r\ngroup=1\r\nfps=25\r\n\r\n"
       "[BgSettings]\r\nCustomBgPath=\xD6\xD0.jpg\r\n"},
      {"new section at the end", base, "Version", "version", "1.0",
       base + "\r\n[Version]\r\nversion=1.0\r\n"},
      {"trailing blank in the key name", base, "Client", "group ", "7",
       "; settings of the client\r\n[Client]\r\nip = 10.0.0.1\r\n; the "
       "room\r\ngroup=7\r\n\r\n[BgSettings]\r\n"
       "CustomBgPath=\xD6\xD0.jpg\r\n"},
      {"LF file stays LF", "[Client]\nip=1\n", "Client", "fps", "25", "[Client]\nip=1\nfps=25\n"},
      {"CR file stays CR", "[Client]\rip=1\r", "Client", "fps", "25", "[Client]\rip=1\rfps=25\r"},
      {"no final line end", "[Client]\nip=1", "Client", "fps", "25", "[Client]\nip=1\nfps=25\n"},
      {"new section after a file without final line end", "[A]\nx=1", "B", "y", "2",
       "[A]\nx=1\n\n[B]\ny=2\n"},
      {"empty section gets its first key", "[Client]\n\n[B]\n", "Client", "a", "1", "[Client]\na=1\n\n[B]\n"},
      {"first of duplicate keys changes", "[C]\na=1\na=2\n", "C", "a", "9", "[C]\na=9\na=2\n"},
      {"first of duplicate sections changes", "[C]\na=1\n[C]\nb=2\n", "C", "b", "9",
       "[C]\na=1\nb=9\n[C]\nb=2\n"},
      {"key without '=' gets a value", "[C]\n  flag  \n", "C", "flag", "1", "[C]\n  flag=1\n"},
      {"byte order mark kept", "\xEF\xBB\xBF[C]\na=1\n", "C", "a", "2", "\xEF\xBB\xBF[C]\na=2\n"},
      {"GBK value written as bytes", "[C]\n", "C", "roomName", "\xBB\xE1\xD2\xE9",
       "[C]\nroomName=\xBB\xE1\xD2\xE9\n"},
      {"missing file created with CR LF", "", "Client", "ip", "1", "[Client]\r\nip=1\r\n"},
  };
  TempDir dir;
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir / "w.ini");
    if (!c.before.empty()) writeFile(dir / "w.ini", c.before);
    CIniFile ini((dir / "w.ini").string());
    EXPECT_EQ(ini.WriteString(c.section, c.key, c.value, true), 0);
    EXPECT_EQ(readFile(dir / "w.ini"), c.after);
    EXPECT_EQ(ini.ReadString(c.section, c.key), c.value);
  }
}

TEST(IniFileWrite, WithoutForceOnlyExistingKeysChange) {
  TempDir dir;
  const std::string text = "[DIZ]\nBootRun=0\nodd=!*&*none-value*&!*\n";
  writeFile(dir / "DIZ.ini", text);
  CIniFile ini((dir / "DIZ.ini").string());
  EXPECT_EQ(ini.WriteString("DIZ", "TCPPort", "7000", false), 1);
  EXPECT_EQ(ini.WriteString("DIZ", "odd", "x", false), 1);  // the sentinel text counts as missing
  EXPECT_EQ(readFile(dir / "DIZ.ini"), text);
  EXPECT_EQ(ini.WriteString("DIZ", "BootRun", "1", false), 0);
  EXPECT_EQ(ini.ReadString("DIZ", "BootRun"), "1");
  CIniFile missing((dir / "none.ini").string());
  EXPECT_EQ(missing.WriteString("DIZ", "BootRun", "1", false), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "none.ini"));
}

TEST(IniFileWrite, NumbersAsDecimalText) {
  TempDir dir;
  CIniFile ini((dir / "c.ini").string());
  EXPECT_EQ(ini.WriteInt("Client", "fps", -5), 0);
  EXPECT_EQ(ini.WriteUInt("Client", "bannerColor", 4294967295u), 0);
  EXPECT_EQ(readFile(dir / "c.ini"), "[Client]\r\nfps=-5\r\nbannerColor=4294967295\r\n");
  EXPECT_EQ(ini.ReadInt("Client", "bannerColor", 0), -1);
}

TEST(IniFileWrite, ReplacesTheFileAtomically) {
  TempDir dir;
  const auto path = dir / "Client.ini";
  writeFile(path, "[Client]\nip=1\n");
  ::chmod(path.c_str(), 0600);
  CIniFile ini(path.string());
  for (int i = 0; i < 20; ++i) ASSERT_EQ(ini.WriteInt("Client", "n" + std::to_string(i % 5), i), 0);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"Client.ini"});  // no temporary file left
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ini.ReadInt("Client", "n4", 0), 19);
}

TEST(IniFileWrite, ThroughASymbolicLinkTheLinkStays) {
  TempDir dir;
  writeFile(dir / "real.ini", "[C]\na=1\n");
  std::filesystem::create_symlink(dir / "real.ini", dir / "link.ini");
  EXPECT_EQ(CIniFile((dir / "link.ini").string()).WriteString("C", "a", "2", true), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ini"));
  EXPECT_EQ(readFile(dir / "real.ini"), "[C]\na=2\n");
}

TEST(IniFileWrite, RefusesWhatWouldBreakTheFile) {
  TempDir dir;
  const std::string text = "[C]\na=1\n";
  writeFile(dir / "c.ini", text);
  CIniFile ini((dir / "c.ini").string());
  // A line break in a value would add keys of the writer's choosing.
  EXPECT_EQ(ini.WriteString("C", "a", "x\r\n[Client]\r\nisAutoRun=1", true), EINVAL);
  EXPECT_EQ(ini.WriteString("C", "a", std::string("x\0y", 3), true), EINVAL);
  EXPECT_EQ(ini.WriteString("C", "k=v", "1", true), EINVAL);
  EXPECT_EQ(ini.WriteString("C", ";k", "1", true), EINVAL);
  EXPECT_EQ(ini.WriteString("C", "  ", "1", true), EINVAL);
  EXPECT_EQ(ini.WriteString("", "a", "1", true), EINVAL);
  EXPECT_EQ(ini.WriteString("C\n", "a", "1", true), EINVAL);
  EXPECT_EQ(readFile(dir / "c.ini"), text);
  // A folder that does not exist: the error comes back, nothing is made.
  EXPECT_EQ(CIniFile((dir / "no" / "c.ini").string()).WriteString("C", "a", "1", true), ENOENT);
  EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

TEST(IniFileWrite, ConcurrentWritersLoseNoKey) {
  TempDir dir;
  CIniFile ini((dir / "c.ini").string());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) ini.WriteInt("S" + std::to_string(t), "k" + std::to_string(i), i);
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 25; ++i)
      EXPECT_EQ(ini.ReadInt("S" + std::to_string(t), "k" + std::to_string(i), -1), i);
}

TEST(IniFileWrite, DeleteKeyRemovesTheFirstMatchOnly) {
  TempDir dir;
  writeFile(dir / "c.ini", "[C]\r\na=1\r\nb=2\r\na=3\r\n");
  CIniFile ini((dir / "c.ini").string());
  EXPECT_EQ(ini.DeleteKey("C", "A"), 0);
  EXPECT_EQ(readFile(dir / "c.ini"), "[C]\r\nb=2\r\na=3\r\n");
  EXPECT_EQ(ini.DeleteKey("C", "zz"), 0);
  EXPECT_EQ(ini.DeleteKey("D", "a"), 0);
  EXPECT_EQ(readFile(dir / "c.ini"), "[C]\r\nb=2\r\na=3\r\n");
}

TEST(IniFileWrite, SectionNamesInOrder) {
  TempDir dir;
  writeFile(dir / "c.ini", "x=1\n[ A ]\n;[B]\n[C]\n[a]\n");
  EXPECT_EQ(CIniFile((dir / "c.ini").string()).GetSectionNames(), (std::vector<std::string>{"A", "C", "a"}));
}

}  // namespace

namespace {

TEST(IniFile, BoundToTheProgramFolder) {
  testsupport::TempDir dir;
  ASSERT_TRUE(ProgramFolder::Init("Tandora", dir.path().string()));
  const std::string expected = (dir / "Client.ini").string();
  EXPECT_EQ(CIniFile().GetPath(), expected);
  EXPECT_EQ(CIniFile("./Client.ini").GetPath(), expected);  // the main frame's own spelling
  EXPECT_EQ(CIniFile("DIZ.ini").GetPath(), (dir / "DIZ.ini").string());
  // The frame writes "./Client.ini" and the settings read "Client.ini": one file.
  ASSERT_EQ(CIniFile("./Client.ini").WriteInt("Client", "activeTab", 2), 0);
  EXPECT_EQ(CIniFile().ReadInt("Client", "activeTab", 0), 2);
}

}  // namespace
