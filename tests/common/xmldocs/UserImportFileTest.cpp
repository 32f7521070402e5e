// The user import file's reader, which both administration programs use:
// its line and field rules, code page 936 and UTF-8 lines, a byte-order
// mark, and a file that cannot be opened.
#include "common/xmldocs/UserImportFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kernel/CZqKernel_String.h"

using userimport::Entry;

TEST(UserImportFile, LineRules) {
  struct Case {
    std::string line;
    std::optional<Entry> entry;
  };
  const std::vector<Case> cases = {
      {"alice,a1", Entry{"alice", "a1"}},
      {"  alice \t,\t a1  ", Entry{"alice", "a1"}},
      {"alice", Entry{"alice", ""}},
      {"alice,", Entry{"alice", ""}},
      {"alice,,x", Entry{"alice", ""}},
      {"alice,a1,third,fourth", Entry{"alice", "a1"}},
      {",a1", std::nullopt},
      {" \t\v\f ", std::nullopt},
      {"", std::nullopt},
      {"\"alice\",\"a1\"", Entry{"\"alice\"", "\"a1\""}},
      {"用户名,密码", Entry{"用户名", "密码"}},
      {CZqKernel_String::UTF82Ansi("张三,口令"), Entry{"张三", "口令"}},
      {"9457+3352,x", Entry{"9457+3352", "x"}},
      {"a b,c d", Entry{"a b", "c d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(userimport::ReadLine(c.line), c.entry);
  }
}

TEST(UserImportFile, LinesOfAFile) {
  // CR LF and LF ends, blank lines, a last line without an end, and lines
  // of both encodings in one file.
  const std::string bytes =
      "\xEF\xBB\xBF"
      "郑十,z10\r\n\r\n" +
      CZqKernel_String::UTF82Ansi("孙七,s1") + "\n  \n,x\nlast";
  const std::vector<Entry> want = {{"郑十", "z10"}, {"孙七", "s1"}, {"last", ""}};
  EXPECT_EQ(userimport::ReadText(bytes), want);
  EXPECT_TRUE(userimport::ReadText("").empty());
  EXPECT_TRUE(userimport::ReadText("\r\n\n").empty());
  // A mark elsewhere than at the start is part of the text.
  EXPECT_EQ(userimport::ReadText("a\n\xEF\xBB\xBF"
                                 "b")
                .back()
                .name,
            "\xEF\xBB\xBF"
            "b");
}

TEST(UserImportFile, Files) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(testing::TempDir()) / "user-import-reader";
  fs::create_directories(dir);
  EXPECT_FALSE(userimport::ReadFile((dir / "missing.csv").string()));
  EXPECT_FALSE(userimport::ReadFile(dir.string()));
  std::ofstream(dir / "users.csv", std::ios::binary) << CZqKernel_String::UTF82Ansi("张三,z1\r\n李四,l2\r\n");
  const auto read = userimport::ReadFile((dir / "users.csv").string());
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, (std::vector<Entry>{{"张三", "z1"}, {"李四", "l2"}}));
  std::ofstream(dir / "empty.csv", std::ios::binary);
  const auto empty = userimport::ReadFile((dir / "empty.csv").string());
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}
