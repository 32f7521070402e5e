#include <gtest/gtest.h>

#include <cstring>

#include "kernel/CZqKernel_String.h"

using S = CZqKernel_String;

namespace {

struct Text {
  const char* utf8;
  const char* gbk;
  std::u16string u16;
};

const Text kTexts[] = {
    {"", "", u""},
    {"abc 123", "abc 123", u"abc 123"},
    {"中文", "\xd6\xd0\xce\xc4", u"中文"},
    {"Hi 你好!", "Hi \xc4\xe3\xba\xc3!", u"Hi 你好!"},
    {"测试€", "\xb2\xe2\xca\xd4\x80", u"测试€"},
};

}  // namespace

TEST(KernelString, ChineseTextRoundTripsBetweenGbkUtf8AndUtf16) {
  for (const auto& t : kTexts) {
    SCOPED_TRACE(t.utf8);
    std::u16string w;
    EXPECT_TRUE(S::UTF82Unicode(t.utf8, &w));
    EXPECT_EQ(w, t.u16);
    EXPECT_TRUE(S::Ansi2Unicode(t.gbk, &w));
    EXPECT_EQ(w, t.u16);
    std::string s;
    EXPECT_TRUE(S::Unicode2Ansi(t.u16.c_str(), &s));
    EXPECT_EQ(s, t.gbk);
    EXPECT_TRUE(S::Unicode2UTF8(t.u16.c_str(), &s));
    EXPECT_EQ(s, t.utf8);
    EXPECT_TRUE(S::Ansi2UTF8(t.gbk, &s));
    EXPECT_EQ(s, t.utf8);
    EXPECT_TRUE(S::UTF82Ansi(t.utf8, &s));
    EXPECT_EQ(s, t.gbk);
    EXPECT_EQ(S::Unicode2UTF8(S::Ansi2Unicode(std::string_view(t.gbk))), t.utf8);
    EXPECT_EQ(S::Unicode2Ansi(S::UTF82Unicode(std::string_view(t.utf8))), t.gbk);
  }
  // Views convert embedded NULs too; a long text grows the output.
  EXPECT_EQ(S::UTF82Ansi(std::string_view("\xe4\xb8\xad\0a", 5)), std::string("\xd6\xd0\0a", 4));
  std::string longUtf8;
  for (int i = 0; i < 5000; ++i) longUtf8 += "中";
  EXPECT_EQ(S::UTF82Unicode(std::string_view(longUtf8)).size(), 5000u);
}

TEST(KernelString, InvalidInputGivesEmpty) {
  struct Case {
    const char* what;
    bool (*run)(std::string& out);
  } cases[] = {
      {"utf8 stray byte", [](std::string& o) { return S::UTF82Ansi("ab\xff", &o); }},
      {"utf8 cut sequence", [](std::string& o) { return S::UTF82Ansi("a\xe4\xb8", &o); }},
      {"gbk lone lead", [](std::string& o) { return S::Ansi2UTF8("a\xd6", &o); }},
      {"gbk bad trail", [](std::string& o) { return S::Ansi2UTF8("\xd6\x20", &o); }},
      {"utf16 lone surrogate", [](std::string& o) { return S::Unicode2UTF8(u"a\xd800", &o); }},
      {"not in code page 936", [](std::string& o) { return S::Unicode2Ansi(u"a\U0001F600", &o); }},
  };
  for (const auto& c : cases) {
    std::string out = "stale";
    EXPECT_FALSE(c.run(out)) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
  }
  std::u16string w = u"stale";
  EXPECT_FALSE(S::UTF82Unicode("\xc3", &w));
  EXPECT_TRUE(w.empty());
  EXPECT_TRUE(S::UTF82Unicode(std::string_view("\xc3")).empty());
  // After a failure the next conversion on the thread works.
  EXPECT_EQ(S::UTF82Ansi(std::string_view("中")), "\xd6\xd0");
  // Empty and null texts are empty, not failures; a null result is refused.
  EXPECT_TRUE(S::Ansi2Unicode("", &w));
  EXPECT_TRUE(w.empty());
  EXPECT_TRUE(S::Ansi2Unicode(nullptr, &w));
  EXPECT_FALSE(S::Ansi2Unicode("a", nullptr));
}

TEST(KernelString, CutsAtCharacterBoundaries) {
  struct Case {
    bool gbk;
    std::string text;
    size_t max, fit;
  } cases[] = {
      {true, "\xd6\xd0\xce\xc4", 0, 0},
      {true, "\xd6\xd0\xce\xc4", 1, 0},
      {true, "\xd6\xd0\xce\xc4", 3, 2},
      {true, "\xd6\xd0\xce\xc4", 4, 4},
      {true,
       "a\xd6\xd0"
       "b",
       2, 1},
      {true,
       "a\xd6\xd0"
       "b",
       9, 4},
      {true,
       "\xd6"
       "a\xce\xc4",
       2, 2},                        // a broken lead counts alone; "a" follows
      {true, "\x80\xce\xc4", 2, 1},  // 0x80 is one byte in code page 936
      {false, "\xe4\xb8\xad\xe6\x96\x87", 2, 0},
      {false, "\xe4\xb8\xad\xe6\x96\x87", 5, 3},
      {false, "\xe4\xb8\xad\xe6\x96\x87", 6, 6},
      {false, "a\xc3\xa9", 2, 1},
      {false, "\xf0\x9f\x98\x80z", 4, 4},
      {false, "\xf0\x9f\x98\x80z", 3, 0},
      {false, "\xff\xe4\xb8", 2, 2},  // invalid bytes count one each
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.gbk ? "gbk " : "utf8 ") << c.max);
    size_t fit = c.gbk ? S::AnsiFitLength(c.text, c.max) : S::UTF8FitLength(c.text, c.max);
    EXPECT_EQ(fit, c.fit);
    EXPECT_EQ(c.gbk ? S::TruncateAnsi(c.text, c.max) : S::TruncateUTF8(c.text, c.max),
              c.text.substr(0, c.fit));
    // The terminated field form: a field of max + 1 bytes holds the same.
    char field[16];
    std::memset(field, 'x', sizeof field);
    auto size = static_cast<uint32_t>(c.max + 1);
    if (c.gbk)
      S::StrCpyAnsi(field, c.text.c_str(), size);
    else
      S::StrCpyUTF8(field, c.text.c_str(), size);
    EXPECT_EQ(std::string(field), c.text.substr(0, std::min(c.fit, std::strlen(c.text.c_str()))));
  }
}

TEST(KernelString, StrCpyCopiesAtMostSizeMinusOne) {
  struct Case {
    const char* text;
    uint32_t size;
    const char* want;  // null: buffer untouched
  } cases[] = {{"abcdef", 4, "abc"}, {"abcdef", 7, "abcdef"}, {"abcdef", 10, "abcdef"},
               {"abc", 1, ""},       {"abc", 0, nullptr},     {nullptr, 5, ""}};
  for (const auto& c : cases) {
    char buf[12];
    std::memset(buf, 'x', sizeof buf);
    buf[11] = 0;
    S::StrCpy(buf, c.text, c.size);
    EXPECT_STREQ(buf, c.want ? c.want : "xxxxxxxxxxx") << c.size;
    if (c.want) {
      EXPECT_EQ(buf[c.size], 'x');  // nothing written past the size
    }
  }
  char16_t w[4] = {u'x', u'x', u'x', u'x'};
  S::StrCpy(w, u"你好世界", 3);
  EXPECT_EQ(std::u16string(w), u"你好");
  S::StrCpy(static_cast<char*>(nullptr), "a", 4);  // no buffer: nothing happens
}
