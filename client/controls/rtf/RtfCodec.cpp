#include "client/controls/rtf/RtfCodec.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "kernel/CZqKernel_String.h"

namespace rtf {
namespace {

constexpr size_t kMaxDepth = 200;
constexpr const char* kDefaultFace = "宋体";

// --- Writer

// The length of the UTF-8 sequence at `i` (1 for a byte that starts none).
size_t SequenceLength(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  const size_t n = c < 0xC2 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 1;
  if (i + n > s.size()) return 1;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}

void AppendEscapedByte(std::string& out, unsigned char c) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "\\'%02x", c);
  out += hex;
}

// Text in code page 936: ASCII as it is (with the RTF specials escaped),
// other characters as \'hh bytes, or \uN? where code page 936 lacks them.
void AppendText(std::string& out, std::string_view utf8) {
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      if (c == '\\' || c == '{' || c == '}') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c == '\t') {
        out += "\\tab ";
      } else if (c >= 0x20) {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    const size_t n = SequenceLength(utf8, i);
    const std::string_view one = utf8.substr(i, n);
    const std::string gbk = CZqKernel_String::UTF82Ansi(one);
    if (!gbk.empty()) {
      for (char b : gbk) AppendEscapedByte(out, static_cast<unsigned char>(b));
    } else {
      for (char16_t unit : CZqKernel_String::UTF82Unicode(one))
        out += "\\u" + std::to_string(static_cast<int16_t>(unit)) + "?";
    }
    i += n;
  }
}

std::string ControlWords(const Format& f, const Format& was, int font, int wasFont, int colour, int wasColour,
                         bool first) {
  std::string words;
  if (first || font != wasFont) words += "\\f" + std::to_string(font);
  if (first || f.halfPoints != was.halfPoints) words += "\\fs" + std::to_string(f.halfPoints);
  if (first || colour != wasColour) words += "\\cf" + std::to_string(colour);
  if (first ? f.bold : f.bold != was.bold) words += f.bold ? "\\b" : "\\b0";
  if (first ? f.italic : f.italic != was.italic) words += f.italic ? "\\i" : "\\i0";
  if (first ? f.underline : f.underline != was.underline) words += f.underline ? "\\ul" : "\\ulnone";
  if (first ? f.strikeOut : f.strikeOut != was.strikeOut) words += f.strikeOut ? "\\strike" : "\\strike0";
  if (!words.empty()) words += ' ';
  return words;
}

// --- Reader

enum class Dest { Text, FontTable, ColourTable, Skip };

struct State {
  Dest dest = Dest::Text;
  Format format;
  int uc = 1;  // characters that follow a \u for readers without Unicode
};

struct Reader {
  std::string_view in;
  size_t pos = 0;
  std::vector<State> stack;
  State state;
  Document doc;
  std::map<int, std::string> fonts;  // GBK names
  std::vector<uint32_t> colours;     // index 0 is "auto" once the table starts
  bool colourAuto0 = false;
  int fontNumber = -1;  // the font entry being read
  std::string fontName;
  int red = 0, green = 0, blue = 0;
  bool colourSet = false;
  std::string pending;  // code page 936 bytes not yet added
  int skipChars = 0;    // characters to skip after a \u
  bool defaultFaceSet = false;
  int defaultFont = 0;
  bool groupStart = false;  // the last token opened a group

  void flush() {
    if (pending.empty()) return;
    addUtf8(CZqKernel_String::Ansi2UTF8Lossy(pending));
    pending.clear();
  }
  void addUtf8(const std::string& text) {
    if (doc.paragraphs.empty()) doc.paragraphs.emplace_back();
    Paragraph& p = doc.paragraphs.back();
    if (p.empty() || !(p.back().format == state.format)) p.push_back({{}, state.format});
    p.back().text += text;
  }
  void addByte(char c) {
    if (skipChars > 0) {
      --skipChars;
      return;
    }
    switch (state.dest) {
      case Dest::Text:
        // Control characters are not text.
        if (static_cast<unsigned char>(c) >= 0x20) pending += c;
        break;
      case Dest::FontTable:
        if (c == ';') {
          if (fontNumber >= 0) fonts[fontNumber] = fontName;
          fontName.clear();
        } else if (static_cast<unsigned char>(c) >= 0x20) {
          fontName += c;
        }
        break;
      case Dest::ColourTable:
        if (c == ';') {
          if (!colourSet && colours.empty()) colourAuto0 = true;
          colours.push_back(static_cast<uint32_t>(red | green << 8 | blue << 16));
          red = green = blue = 0;
          colourSet = false;
        }
        break;
      case Dest::Skip:
        break;
    }
  }
  void newParagraph() {
    flush();
    if (doc.paragraphs.empty()) doc.paragraphs.emplace_back();
    doc.paragraphs.emplace_back();
  }
  std::string faceOf(int number) const {
    auto it = fonts.find(number);
    return it == fonts.end() ? std::string() : CZqKernel_String::Ansi2UTF8Lossy(it->second);
  }
  void word(std::string_view name, bool hasValue, long value) {
    const int v = static_cast<int>(value);
    if (name == "*") {
      state.dest = Dest::Skip;
      return;
    }
    if (groupStart && (name == "fonttbl")) {
      state.dest = Dest::FontTable;
      return;
    }
    if (groupStart && name == "colortbl") {
      state.dest = Dest::ColourTable;
      return;
    }
    if (name == "stylesheet" || name == "info" || name == "pict" || name == "object" || name == "header" ||
        name == "footer" || name == "footnote" || name == "listtable" || name == "listoverridetable" ||
        name == "fldinst" || name == "themedata" || name == "colorschememapping" || name == "latentstyles" ||
        name == "datastore" || name == "xmlnstbl" || name == "rsidtbl" || name == "generator" ||
        name == "headerl" || name == "headerr" || name == "footerl" || name == "footerr") {
      state.dest = Dest::Skip;
      return;
    }
    if (state.dest == Dest::FontTable) {
      if (name == "f") fontNumber = v, fontName.clear();
      return;
    }
    if (state.dest == Dest::ColourTable) {
      if (name == "red") red = std::clamp(v, 0, 255), colourSet = true;
      if (name == "green") green = std::clamp(v, 0, 255), colourSet = true;
      if (name == "blue") blue = std::clamp(v, 0, 255), colourSet = true;
      return;
    }
    if (state.dest == Dest::Skip) return;
    const bool on = !hasValue || value != 0;
    if (name == "par" || name == "line" || name == "sect" || name == "page") {
      newParagraph();
    } else if (name == "tab") {
      addChar("\t");
    } else if (name == "emdash") {
      addChar("—");
    } else if (name == "endash") {
      addChar("–");
    } else if (name == "bullet") {
      addChar("•");
    } else if (name == "lquote") {
      addChar("‘");
    } else if (name == "rquote") {
      addChar("’");
    } else if (name == "ldblquote") {
      addChar("“");
    } else if (name == "rdblquote") {
      addChar("”");
    } else if (name == "u" && hasValue) {
      flush();
      // A 16-bit unit, written signed by most writers; others are no text.
      if (value >= -32768 && value <= 65535) addUnit(static_cast<char16_t>(static_cast<uint16_t>(value)));
      skipChars = state.uc;
    } else if (name == "uc") {
      state.uc = std::clamp(v, 0, 4);
    } else if (name == "deff") {
      defaultFont = v;
    } else if (name == "plain") {
      setFormat([&](Format& g) {
        g = Format{};
        g.face = faceOf(defaultFont);
      });
    } else if (name == "f") {
      setFormat([&](Format& g) { g.face = faceOf(v); });
    } else if (name == "fs") {
      setFormat([&](Format& g) { g.halfPoints = hasValue ? std::clamp(v, 1, 3276) : 24; });
    } else if (name == "cf") {
      setFormat([&](Format& g) {
        const size_t i = static_cast<size_t>(std::max(v, 0));
        g.hasColour = i < colours.size() && !(i == 0 && colourAuto0);
        g.colour = g.hasColour ? colours[i] : 0;
      });
    } else if (name == "b") {
      setFormat([&](Format& g) { g.bold = on; });
    } else if (name == "i") {
      setFormat([&](Format& g) { g.italic = on; });
    } else if (name == "ul") {
      setFormat([&](Format& g) { g.underline = on; });
    } else if (name == "ulnone") {
      setFormat([&](Format& g) { g.underline = false; });
    } else if (name == "strike") {
      setFormat([&](Format& g) { g.strikeOut = on; });
    }
  }
  template <class Change>
  void setFormat(Change change) {
    Format next = state.format;
    change(next);
    if (next == state.format) return;
    flush();
    state.format = next;
  }
  void addChar(const std::string& utf8) {
    if (state.dest != Dest::Text) return;
    flush();
    addUtf8(utf8);
  }
  char16_t highSurrogate = 0;
  void addUnit(char16_t unit) {
    if (state.dest != Dest::Text) return;
    // Control characters are not text, whichever way they came.
    if (unit < 0x20 && unit != u'\t') return;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      highSurrogate = unit;
      return;
    }
    std::u16string units;
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      if (!highSurrogate) return;
      units = {highSurrogate, unit};
    } else {
      units = {unit};
    }
    highSurrogate = 0;
    const std::string utf8 = CZqKernel_String::Unicode2UTF8(units);
    if (!utf8.empty()) addUtf8(utf8);
  }

  bool run() {
    while (pos < in.size()) {
      const char c = in[pos];
      if (c == '{') {
        flush();
        if (stack.size() >= kMaxDepth) return false;
        stack.push_back(state);
        ++pos;
        groupStart = true;
        continue;
      }
      if (c == '}') {
        flush();
        if (stack.empty()) return true;  // the end of the document
        if (state.dest == Dest::FontTable && fontNumber >= 0 && !fontName.empty()) {
          // An entry that ended without its ";".
          fonts.emplace(fontNumber, fontName);
          fontName.clear();
        }
        state = stack.back();
        stack.pop_back();
        ++pos;
        groupStart = false;
        skipChars = 0;
        continue;
      }
      const bool atGroupStart = groupStart;
      groupStart = false;
      if (c == '\\') {
        readControl(atGroupStart);
        continue;
      }
      ++pos;
      if (c == '\r' || c == '\n') continue;
      addByte(c);
    }
    flush();
    return true;
  }

  void readControl(bool atGroupStart) {
    ++pos;  // the backslash
    if (pos >= in.size()) return;
    const char c = in[pos];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter) {
      ++pos;
      switch (c) {
        case '\\':
        case '{':
        case '}':
          addByte(c);
          return;
        case '\'': {
          int value = 0, digits = 0;
          while (digits < 2 && pos < in.size() && std::isxdigit(static_cast<unsigned char>(in[pos]))) {
            const char h = in[pos++];
            value = value * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
            ++digits;
          }
          if (digits > 0) addByte(static_cast<char>(value));
          return;
        }
        case '~':
          addChar("\u00A0");
          return;
        case '_':
          addChar("-");
          return;
        case '*':
          groupStart = atGroupStart;
          if (atGroupStart) state.dest = Dest::Skip;
          return;
        case '\r':
        case '\n':
          newParagraph();
          return;
        default:
          return;  // \- and other control symbols show nothing
      }
    }
    const size_t start = pos;
    while (pos < in.size() && pos - start < 32 &&
           ((in[pos] >= 'a' && in[pos] <= 'z') || (in[pos] >= 'A' && in[pos] <= 'Z')))
      ++pos;
    while (pos < in.size() && ((in[pos] >= 'a' && in[pos] <= 'z') || (in[pos] >= 'A' && in[pos] <= 'Z')))
      ++pos;  // an over-long word is skipped whole
    const std::string_view name = in.substr(start, std::min<size_t>(pos - start, 32));
    bool negative = false, hasValue = false;
    long value = 0;
    if (pos < in.size() && in[pos] == '-') negative = true, ++pos;
    while (pos < in.size() && in[pos] >= '0' && in[pos] <= '9') {
      if (value < 1'000'000) value = value * 10 + (in[pos] - '0');
      hasValue = true;
      ++pos;
    }
    if (negative) value = -value;
    if (pos < in.size() && in[pos] == ' ') ++pos;  // the delimiter
    groupStart = atGroupStart;
    word(name, hasValue, value);
    groupStart = false;
  }
};

}  // namespace

std::string Write(const Document& document) {
  std::vector<std::string> faces;
  std::vector<uint32_t> colours;
  auto faceIndex = [&](const std::string& face) {
    const std::string name = face.empty() ? kDefaultFace : face;
    auto it = std::find(faces.begin(), faces.end(), name);
    if (it != faces.end()) return static_cast<int>(it - faces.begin());
    faces.push_back(name);
    return static_cast<int>(faces.size() - 1);
  };
  auto colourIndex = [&](const Format& f) {
    if (!f.hasColour) return 0;
    auto it = std::find(colours.begin(), colours.end(), f.colour);
    if (it != colours.end()) return static_cast<int>(it - colours.begin()) + 1;
    colours.push_back(f.colour);
    return static_cast<int>(colours.size());
  };
  faceIndex({});
  std::string body;
  Format was;
  int wasFont = 0, wasColour = 0;
  bool first = true;
  for (size_t p = 0; p < document.paragraphs.size(); ++p) {
    if (p > 0) body += "\\par\r\n";
    for (const Run& run : document.paragraphs[p]) {
      const int font = faceIndex(run.format.face);
      const int colour = colourIndex(run.format);
      body += ControlWords(run.format, was, font, wasFont, colour, wasColour, first);
      first = false;
      was = run.format;
      wasFont = font;
      wasColour = colour;
      AppendText(body, run.text);
    }
  }
  std::string out = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl";
  for (size_t i = 0; i < faces.size(); ++i) {
    out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset134 ";
    AppendText(out, faces[i]);
    out += ";}";
  }
  out += "}\r\n{\\colortbl ;";
  for (uint32_t c : colours)
    out += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) + "\\blue" +
           std::to_string((c >> 16) & 0xFF) + ";";
  out += "}\r\n\\viewkind4\\uc1\\pard " + body + "\r\n}\r\n";
  return out;
}

bool Read(std::string_view text, Document& out) {
  out = {};
  if (text.substr(0, 5) != "{\\rtf") return false;
  Reader r;
  r.in = text;
  if (!r.run()) return false;
  if (r.doc.paragraphs.empty()) r.doc.paragraphs.emplace_back();
  out = std::move(r.doc);
  return true;
}

Document Normalised(const Document& document) {
  Document out;
  for (const Paragraph& p : document.paragraphs) {
    Paragraph q;
    for (const Run& run : p) {
      if (run.text.empty()) continue;
      if (!q.empty() && q.back().format == run.format)
        q.back().text += run.text;
      else
        q.push_back(run);
    }
    out.paragraphs.push_back(std::move(q));
  }
  if (out.paragraphs.empty()) out.paragraphs.emplace_back();
  return out;
}

}  // namespace rtf
