#include <gtest/gtest.h>

#include <cstdlib>

#include "kernel/CZqKernel_System.h"
#include "support/TestSupport.h"

TEST(KernelSystem, CountsProcessors) { EXPECT_GE(CZqKernel_System::CPUs(), 1u); }

TEST(KernelSystem, FileRelationIsWrittenAndCheckedExactly) {
  testsupport::TempDir dir;
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  std::filesystem::create_directories(dir / "config");
  testsupport::writeFile(
      dir / "config" / "mimeapps.list",
      "[Default Applications]\ntext/plain=editor.desktop\n[Added Associations]\nx/y=z.desktop\n");
  const char* cmd = "/opt/tandora/Tandora \"%f\" C:\\path";
  EXPECT_EQ(CZqKernel_System::CheckFileRelation(".tdr", "Tandora.Record", "tandora", cmd), 0);
  ASSERT_TRUE(CZqKernel_System::RegFileRelation(".tdr", "Tandora.Record", "tandora", cmd));

  struct Case {
    const char *ext, *icon, *command;
    int want;
  } cases[] = {
      {".tdr", "tandora", cmd, 1},
      {".TDR", "TANDORA", "/OPT/tandora/Tandora \"%F\" c:\\PATH", 1},  // case does not matter
      {".tdx", "tandora", cmd, 0},
      {".tdr", "other", cmd, 0},
      {".tdr", "tandora", "/opt/tandora/Tandora", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CZqKernel_System::CheckFileRelation(c.ext, "Tandora.Record", c.icon, c.command), c.want)
        << c.ext << " " << c.icon << " " << c.command;
  // The other entries of the user's list are kept.
  std::string list = testsupport::readFile(dir / "config" / "mimeapps.list");
  EXPECT_NE(list.find("text/plain=editor.desktop\n"), std::string::npos);
  EXPECT_NE(list.find("[Added Associations]\nx/y=z.desktop\n"), std::string::npos);
  EXPECT_NE(list.find("application/x-tandora.record=Tandora.Record.desktop\n"), std::string::npos);

  // Texts that would reach outside the folders or break the files are refused.
  EXPECT_FALSE(CZqKernel_System::RegFileRelation(".tdr", "../evil", "i", "c"));
  EXPECT_FALSE(CZqKernel_System::RegFileRelation("tdr", "Good", "i", "c"));
  EXPECT_FALSE(CZqKernel_System::RegFileRelation(".t\"dr", "Good", "i", "c"));
  EXPECT_FALSE(CZqKernel_System::RegFileRelation(".tdr", "Good", "i", "c\nExec=rm"));
  EXPECT_EQ(CZqKernel_System::CheckFileRelation(".tdr", "../evil", "i", "c"), 0);
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");
}
