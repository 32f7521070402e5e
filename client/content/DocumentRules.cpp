#include "client/content/DocumentRules.h"

#include <array>
#include <utility>

namespace documents {

DocType TypeOf(std::string_view e) {
  static constexpr std::array<std::pair<std::string_view, DocType>, 20> kTypes = {{
      {"doc", DocType::Word},        {"DOC", DocType::Word},        {"docx", DocType::Word},
      {"DOCX", DocType::Word},       {"pdf", DocType::Pdf},         {"PDF", DocType::Pdf},
      {"xls", DocType::Excel},       {"XLS", DocType::Excel},       {"xlsx", DocType::Excel},
      {"XLSX", DocType::Excel},      {"ppt", DocType::PowerPoint},  {"PPT", DocType::PowerPoint},
      {"pptx", DocType::PowerPoint}, {"PPTX", DocType::PowerPoint}, {"jpg", DocType::Jpeg},
      {"JPG", DocType::Jpeg},        {"gif", DocType::Gif},         {"GIF", DocType::Gif},
      {"bmp", DocType::Bmp},         {"BMP", DocType::Bmp},
  }};
  for (const auto& [extension, type] : kTypes)
    if (extension == e) return type;
  return DocType::None;
}

std::string FileNameOf(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ExtensionOf(std::string_view path) {
  const std::string name = FileNameOf(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

bool IsOfficeOrPdf(DocType t) {
  return t == DocType::Word || t == DocType::Pdf || t == DocType::Excel || t == DocType::PowerPoint;
}

bool IsPicture(DocType t) { return t == DocType::Jpeg || t == DocType::Gif || t == DocType::Bmp; }

std::string QtFilter(std::string_view mfc) {
  // "text|patterns|text|patterns|": the texts carry the patterns Qt reads.
  std::string out;
  bool text = true;
  size_t from = 0;
  for (size_t bar = mfc.find('|'); bar != std::string_view::npos; bar = mfc.find('|', from)) {
    if (text && bar > from) {
      if (!out.empty()) out += ";;";
      out += mfc.substr(from, bar - from);
    }
    text = !text;
    from = bar + 1;
  }
  return out;
}

int PageMargin(int screenWidth, int imageWidth) {
  const int widest = screenWidth <= 1080 ? 800 : screenWidth <= 2560 ? 1000 : 1100;
  return imageWidth > widest ? 0 : 50;
}

std::string PageStatus(int pageCount, int currentPage, const std::string& displayName) {
  std::string text;
  if (pageCount > 0) text = "总共 " + std::to_string(pageCount) + "页, ";
  if (currentPage > 0) text += "现在第" + std::to_string(currentPage) + "页";
  if (!text.empty()) text += " 文件名: " + displayName;
  return text;
}

std::string OpeningMessage(const std::string& name) { return "正在打开" + name + " ......."; }
std::string FileNameMessage(const std::string& name) { return "文件名：" + name; }

}  // namespace documents
