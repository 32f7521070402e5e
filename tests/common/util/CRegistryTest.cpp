// Per-user values and start at log-on, in a configuration folder of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/util/CIniFile.h"
#include "common/util/CRegistry.h"
#include "support/TestSupport.h"

namespace {

using testsupport::readFile;
using testsupport::TempDir;

struct RegistryFixture : ::testing::Test {
  TempDir dir;
  void SetUp() override { ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1); }
  void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }
  std::filesystem::path entry(const char* name) const {
    return dir / "autostart" / (std::string(name) + ".desktop");
  }
};

TEST_F(RegistryFixture, RunValueIsAnAutostartEntry) {
  CRegistry reg;
  ASSERT_EQ(reg.OpenKey(CRegistry::kRunKey), 1);
  const std::string program = "/opt/Tandora dir/Tandora";
  EXPECT_EQ(reg.WriteString("TandoraExBootRun", program), 1);
  EXPECT_EQ(readFile(entry("TandoraExBootRun")),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=TandoraExBootRun\n"
            "Exec=\"/opt/Tandora dir/Tandora\"\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n"
            "X-Tandora-Run=/opt/Tandora dir/Tandora\n");
  std::string text;
  EXPECT_EQ(reg.ReadString("TandoraExBootRun", text), 1);
  EXPECT_EQ(text, program);

  // Turning it on again replaces the entry; off removes it, and a second off finds nothing.
  EXPECT_EQ(reg.WriteString("TandoraExBootRun", "/usr/bin/Tandora"), 1);
  EXPECT_EQ(reg.ReadString("TandoraExBootRun", text), 1);
  EXPECT_EQ(text, "/usr/bin/Tandora");
  EXPECT_EQ(reg.DeleteValue("TandoraExBootRun"), 1);
  EXPECT_FALSE(std::filesystem::exists(entry("TandoraExBootRun")));
  EXPECT_EQ(reg.DeleteValue("TandoraExBootRun"), 0);
  EXPECT_EQ(reg.ReadString("TandoraExBootRun", text), 0);
  // Nothing else was left in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "autostart"));
}

TEST_F(RegistryFixture, RunKeyNameIsMatchedLikeARegistryPath) {
  CRegistry reg;
  ASSERT_EQ(reg.OpenKey("software/microsoft\\windows\\currentversion\\RUN\\"), 1);
  EXPECT_EQ(reg.WriteString("TandoraBootRun", "/srv/DIZ"), 1);
  EXPECT_TRUE(std::filesystem::exists(entry("TandoraBootRun")));
  CRegistry stepwise;
  ASSERT_EQ(stepwise.OpenKey("Software\\Microsoft\\Windows"), 0);  // nothing stored there yet
}

TEST_F(RegistryFixture, ExecQuotesEveryCharacterTheLauncherWouldInterpret) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/a b/p", "Exec=\"/a b/p\""},      {"/x$HOME/`id`/p", "Exec=\"/x\\\\$HOME/\\\\`id\\\\`/p\""},
      {"/q\"/p", "Exec=\"/q\\\\\"/p\""},  {"/b\\s/p", "Exec=\"/b\\\\\\\\s/p\""},
      {"/100%f/p", "Exec=\"/100%%f/p\""},
  };
  for (const auto& [program, exec] : cases) {
    SCOPED_TRACE(program);
    std::string e = CRegistry::DesktopEntry("TandoraExBootRun", program);
    EXPECT_NE(e.find("\n" + exec + "\n"), std::string::npos) << e;
  }
  CRegistry reg;
  ASSERT_EQ(reg.OpenKey(CRegistry::kRunKey), 1);
  for (const auto& [program, exec] : cases) {
    std::string back;
    ASSERT_EQ(reg.WriteString("TandoraExBootRun", program), 1);
    ASSERT_EQ(reg.ReadString("TandoraExBootRun", back), 1);
    EXPECT_EQ(back, program);
  }
}

TEST_F(RegistryFixture, RunValueNamesMustBePlainFileNames) {
  CRegistry reg;
  ASSERT_EQ(reg.OpenKey(CRegistry::kRunKey), 1);
  for (const char* bad : {"", "../escape", "a/b", ".hidden", "a\\b"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(reg.WriteString(bad, "/opt/x"), 0);
  }
  EXPECT_EQ(reg.WriteString("TandoraExBootRun", "/opt/x\nExec=/bin/evil"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "escape.desktop"));
  EXPECT_FALSE(std::filesystem::exists(dir / "autostart" / "TandoraExBootRun.desktop"));
}

TEST_F(RegistryFixture, OtherValuesLiveInTheStoreFile) {
  CRegistry reg;
  // A missing key: 0, and the root stays held.
  EXPECT_EQ(reg.OpenKey("Software\\Tandora"), 0);
  EXPECT_EQ(reg.GetKeyPath(), "");
  EXPECT_EQ(reg.WriteString("lastRoom", "\xBB\xE1\xD2\xE9"), 1);
  const std::string store = (dir / "Tandora" / "registry.ini").string();
  EXPECT_EQ(CRegistry::StoreFile(), store);
  EXPECT_EQ(CIniFile(store).ReadString("CurrentUser", "lastRoom"), "\xBB\xE1\xD2\xE9");

  // Once something is stored below a key, the key and its parents open.
  ASSERT_EQ(CIniFile(store).WriteString("CurrentUser\\Software\\Tandora\\Client", "x", "1", true), 0);
  EXPECT_EQ(reg.OpenKey("software"), 1);
  EXPECT_EQ(reg.OpenKey("Tandora\\Client"), 1);
  EXPECT_EQ(reg.GetKeyPath(), "software\\Tandora\\Client");
  EXPECT_EQ(reg.WriteString("y", "2"), 1);
  std::string text;
  EXPECT_EQ(reg.ReadString("Y", text), 1);
  EXPECT_EQ(text, "2");
  EXPECT_EQ(reg.DeleteValue("y"), 1);
  EXPECT_EQ(reg.DeleteValue("y"), 0);
  EXPECT_EQ(reg.ReadString("y", text), 0);
}

TEST(Registry, ConfigurationFolderFollowsXdgRules) {
  TempDir home;
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  ::setenv("HOME", home.path().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  EXPECT_EQ(CRegistry::AutostartFolder(), (home / ".config" / "autostart").string());
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(CRegistry::StoreFile(), (home / ".config" / "Tandora" / "registry.ini").string());
  CRegistry reg;
  ASSERT_EQ(reg.OpenKey(CRegistry::kRunKey), 1);
  EXPECT_EQ(reg.WriteString("TandoraExBootRun", "/opt/x"), 1);  // creates the folders
  EXPECT_TRUE(std::filesystem::exists(home / ".config" / "autostart" / "TandoraExBootRun.desktop"));
  if (oldHome) ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
