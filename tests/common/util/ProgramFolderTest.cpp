// Which folder a program writes to, and how the paths the programs give resolve.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "common/util/ProgramFolder.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TempDir;

TEST(ProgramFolderChoose, OptionThenOwnVariableThenXdgThenHome) {
  struct Case {
    const char* name;
    const char* program;
    const char* option;
    std::map<std::string, std::string> env;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"option wins", "Tandora", "/srv/t", {{"TANDORA_HOME", "/e"}, {"XDG_DATA_HOME", "/x"}}, "/srv/t"},
      {"relative option against the start folder", "Tandora", "data/", {}, "/start/data"},
      {"own variable", "Tandora", "", {{"TANDORA_HOME", "/e/"}, {"XDG_DATA_HOME", "/x"}}, "/e"},
      {"server's own variable", "DIZ", "", {{"DIZ_HOME", "/d"}, {"TANDORA_HOME", "/e"}}, "/d"},
      {"the other program's variable is not ours",
       "DIZ",
       "",
       {{"TANDORA_HOME", "/e"}, {"HOME", "/h"}},
       "/h/.local/share/DIZ"},
      {"empty own variable is unset",
       "Tandora",
       "",
       {{"TANDORA_HOME", ""}, {"XDG_DATA_HOME", "/x"}},
       "/x/Tandora"},
      {"XDG data folder", "Tandora", "", {{"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/x/Tandora"},
      {"relative XDG folder is ignored",
       "DIZ",
       "",
       {{"XDG_DATA_HOME", "x"}, {"HOME", "/h"}},
       "/h/.local/share/DIZ"},
      {"default below home", "Tandora", "", {{"HOME", "/h/"}}, "/h/.local/share/Tandora"},
      {"nothing known", "Tandora", "", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto env = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(ProgramFolder::Choose(c.program, c.option, env, "/start"), c.expected);
  }
}

TEST(ProgramFolderChoose, HomeOptionFromTheCommandLine) {
  const char* spaced[] = {"Tandora", "user", "--home", "/srv/t", "x"};
  const char* joined[] = {"DIZ", "--home=/srv/d"};
  const char* last[] = {"DIZ", "--home"};
  const char* none[] = {"DIZ", "--homely", "h"};
  EXPECT_EQ(ProgramFolder::FindHomeOption(5, spaced), "/srv/t");
  EXPECT_EQ(ProgramFolder::FindHomeOption(2, joined), "/srv/d");
  EXPECT_EQ(ProgramFolder::FindHomeOption(2, last), "");
  EXPECT_EQ(ProgramFolder::FindHomeOption(3, none), "");
}

TEST(ProgramFolderResolve, PathsTheProgramsGive) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"./Client.ini", "/h/Client.ini"},
      {".\\Client.ini", "/h/Client.ini"},
      {"Client.ini", "/h/Client.ini"},
      {"tmp\\", "/h/tmp/"},
      {"Styles\\Blue\\skin.INI", "/h/Styles/Blue/skin.INI"},
      {"receivefile\\\\a.txt", "/h/receivefile/a.txt"},
      {"", "/h"},
      {".", "/h"},
      {"/abs/x.ini", "/abs/x.ini"},
      {"a/../b", "/h/b"},
  };
  for (const auto& [given, expected] : cases) {
    SCOPED_TRACE(given);
    EXPECT_EQ(ProgramFolder::ResolveAgainst("/h", given), expected);
  }
}

TEST(ProgramFolder, InitCreatesTheFolderAndResolvesAgainstItNeverTheCurrentDirectory) {
  TempDir dir;
  const std::string home = (dir / "deep" / "Tandora").string();
  ASSERT_TRUE(ProgramFolder::Init("Tandora", home));
  EXPECT_EQ(ProgramFolder::Home(), home);
  struct stat st {};
  ASSERT_EQ(::stat(home.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  TempDir elsewhere;
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(elsewhere.path());
  EXPECT_EQ(ProgramFolder::Resolve("./Client.ini"), home + "/Client.ini");
  std::filesystem::current_path(before);

  // The variables decide when there is no option.
  ::setenv("TANDORA_HOME", (dir / "env").c_str(), 1);
  ASSERT_TRUE(ProgramFolder::Init("Tandora"));
  EXPECT_EQ(ProgramFolder::Home(), (dir / "env").string());
  ::unsetenv("TANDORA_HOME");
  ::setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
  ASSERT_TRUE(ProgramFolder::Init("DIZ"));
  EXPECT_EQ(ProgramFolder::Home(), (dir / "xdg" / "DIZ").string());
  EXPECT_TRUE(std::filesystem::is_directory(dir / "xdg" / "DIZ"));
  ::unsetenv("XDG_DATA_HOME");

  // A folder that cannot be made is reported.
  testsupport::writeFile(dir / "file", "x");
  EXPECT_FALSE(ProgramFolder::Init("Tandora", (dir / "file" / "sub").string()));
}

TEST(ProgramFolder, ResourcesLieBesideTheExecutable) {
  const std::string exeDir = ProgramFolder::ExecutableDirectory();
  ASSERT_FALSE(exeDir.empty());
  EXPECT_TRUE(std::filesystem::exists(exeDir + "/common_util_tests"));
  EXPECT_EQ(ProgramFolder::ResolveResource("Styles\\Blue.ini"), exeDir + "/Styles/Blue.ini");
}

}  // namespace
