// The RTF of the rich edit controls without a window: documents written and
// read back, what other writers put around the same subset, and input that
// is not RTF or is built to hurt.
#include <gtest/gtest.h>

#include "client/controls/rtf/RtfCodec.h"

namespace {

rtf::Format F(const std::string& face, int halfPoints, bool bold = false, bool italic = false,
              bool underline = false, bool strike = false, std::optional<uint32_t> colour = {}) {
  rtf::Format f;
  f.face = face;
  f.halfPoints = halfPoints;
  f.bold = bold;
  f.italic = italic;
  f.underline = underline;
  f.strikeOut = strike;
  f.hasColour = colour.has_value();
  f.colour = colour.value_or(0);
  return f;
}

TEST(Rtf, DocumentsComeBackAsTheyWere) {
  const rtf::Format normal = F("宋体", 20);
  const rtf::Document cases[] = {
      {{{{"hello", normal}}}},
      {{{{"你好，世界", normal}}}},
      {{{{"bold red ", F("宋体", 28, true, false, false, false, 0x0000FF)},
         {"italic underline blue", F("Arial", 18, false, true, true, false, 0xFF0000)},
         {" strike", F("微软雅黑", 21, false, false, false, true)}}}},
      {{{{"back\\slash {braces}\ttab", normal}}}},
      {{{{"outside GBK: 😀 ḃ end", normal}}}},
      {{{{"first", normal}}, {}, {{"third", F("宋体", 20, true)}}}},
  };
  for (const rtf::Document& doc : cases) {
    const std::string text = rtf::Write(doc);
    SCOPED_TRACE(text);
    rtf::Document back;
    ASSERT_TRUE(rtf::Read(text, back));
    EXPECT_EQ(rtf::Normalised(back), rtf::Normalised(doc));
    EXPECT_EQ(rtf::Write(back), text) << "written again the same";
  }
  const std::string written = rtf::Write(cases[1]);
  EXPECT_EQ(written.rfind("{\\rtf1\\ansi\\ansicpg936", 0), 0u);
  EXPECT_NE(written.find("\\'c4\\'e3"), std::string::npos) << "code page 936 bytes";
  EXPECT_NE(rtf::Write(cases[4]).find("\\u-10179?"), std::string::npos) << "the emoji's high surrogate";
}

TEST(Rtf, ReadsWhatOtherWritersPutAroundTheSubset) {
  const std::string text =
      "{\\rtf1\\ansi\\ansicpg936\\deff0\\nouicompat\\deflang1033\\deflangfe2052"
      "{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f1\\fswiss\\fcharset0 Arial{\\*\\panose "
      "020b0604};}}\r\n"
      "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
      "{\\stylesheet{\\s0 Normal;}}{\\info{\\author someone}}{\\*\\generator Riched20 10.0.19041}"
      "\\viewkind4\\uc1\\pard\\sa200\\sl276\\slmult1\\f0\\fs24\\lang2052 \\'d6\\'d0\\expndtw10 \\b\\cf1 bold"
      "\\b0\\cf0 {\\i it}\\par\r\n"
      "\\f1\\fs20\\cf2\\ul u\\ulnone\\strike s\\strike0\\~\\u20320?\\uc2\\u22909\\'ba\\'c3{\\*\\unknown "
      "skipped}"
      "{\\pict\\pngblip 89504e47}\\tab end\\par\r\n}";
  rtf::Document doc;
  ASSERT_TRUE(rtf::Read(text, doc));
  const rtf::Format song = F("宋体", 24);
  const rtf::Document expected{{
      {{"中", song},
       {"bold", F("宋体", 24, true, false, false, false, 0x0000FF)},
       {"it", F("宋体", 24, false, true)}},
      {{"u", F("Arial", 20, false, false, true, false, 0xFF0000)},
       {"s", F("Arial", 20, false, false, false, true, 0xFF0000)},
       {"\u00A0你好\tend", F("Arial", 20, false, false, false, false, 0xFF0000)}},
      {},
  }};
  EXPECT_EQ(rtf::Normalised(doc), rtf::Normalised(expected));
}

TEST(Rtf, InputThatIsNotRtfOrBuiltToHurt) {
  rtf::Document doc;
  EXPECT_FALSE(rtf::Read("plain text", doc));
  EXPECT_FALSE(rtf::Read("", doc));
  EXPECT_TRUE(doc.paragraphs.empty());
  const std::string deep = "{\\rtf1 " + std::string(250, '{') + "x" + std::string(250, '}') + "}";
  EXPECT_FALSE(rtf::Read(deep, doc)) << "nesting is bounded";
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"{\\rtf1 unbalanced", "unbalanced"},
      {"{\\rtf1 a}}}} after", "a"},
      {"{\\rtf1 \\fs99999999999999999 big}", "big"},
      {"{\\rtf1 \\u-4?\\u99999999999?x}",
       "\xEF\xBF\xBC"
       "x"},
      {"{\\rtf1 \\'zz\\'4}", "zz"},
      {"{\\rtf1 \\cf9999 \\f77 x\\}", "x}"},
      {"{\\rtf1 trailing\\", "trailing"},
      {"{\\rtf1 \\uc4\\u20320\\'aa\\'bb\\'cc\\'dd tail}", "你 tail"},
      {"{\\rtf1 \\abcdefghijklmnopqrstuvwxyzabcdefghijklmnopq1 w}", "w"},
      {"{\\rtf1 \\'ff\\'fe odd}", "?? odd"},
      // A u control word without its number, and units that are control
      // characters, are no text: the writer could not give them back.
      {"{\\rtf1 \\u\\fs28 a\\u0?\\u7?b\\u9?c}", "ab\tc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(rtf::Read(c.text, doc));
    std::string shown;
    for (const rtf::Run& r : doc.paragraphs.at(0)) shown += r.text;
    EXPECT_EQ(shown, c.shown);
  }
}

}  // namespace
