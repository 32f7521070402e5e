// The RTF this program reads and writes for its rich edit controls: a text
// of paragraphs whose runs carry face, size, colour, bold, italic,
// underline and strike-out. The writer gives what a rich edit gives (a
// font and a colour table, code page 936, characters outside it as \uN);
// the reader takes that and the same subset from other writers: control
// words it does not know are skipped, destinations it does not know
// ({\*...}, pictures, style sheets, document information) are skipped whole.
// The reader bounds what it builds by the input's size and its group
// nesting, so no input can make it run away. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rtf {

struct Format {
  std::string face;     // empty: the default face
  int halfPoints = 20;  // \fs
  bool hasColour = false;
  uint32_t colour = 0;  // 0x00BBGGRR when hasColour
  bool bold = false, italic = false, underline = false, strikeOut = false;
  bool operator==(const Format&) const = default;
};

struct Run {
  std::string text;
  Format format;
  bool operator==(const Run&) const = default;
};

// One paragraph is a list of runs; a document is at least one paragraph.
using Paragraph = std::vector<Run>;
struct Document {
  std::vector<Paragraph> paragraphs;
  bool operator==(const Document&) const = default;
};

std::string Write(const Document& document);
// False when the text is not RTF (it does not begin with "{\rtf") or its
// groups nest deeper than 200; `out` then stays empty.
bool Read(std::string_view text, Document& out);

// Joins neighbouring runs of one format and drops empty runs, so that
// documents that show the same compare equal.
Document Normalised(const Document& document);

}  // namespace rtf
