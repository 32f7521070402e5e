#include "SpreadsheetWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace office {

namespace {

struct WorkbookDeleter {
  void operator()(lxw_workbook* w) const {
    // Closing writes the file; an owner that still holds it after a failure
    // only frees it.
    if (w) workbook_close(w);
  }
};
using Workbook = std::unique_ptr<lxw_workbook, WorkbookDeleter>;

uint8_t horizontalOf(SpreadsheetWriter::Horizontal h) {
  switch (h) {
    case SpreadsheetWriter::Horizontal::Left:
      return LXW_ALIGN_LEFT;
    case SpreadsheetWriter::Horizontal::Centre:
      return LXW_ALIGN_CENTER;
    case SpreadsheetWriter::Horizontal::Right:
      return LXW_ALIGN_RIGHT;
    case SpreadsheetWriter::Horizontal::General:
      break;
  }
  return LXW_ALIGN_NONE;
}

uint8_t verticalOf(SpreadsheetWriter::Vertical v) {
  switch (v) {
    case SpreadsheetWriter::Vertical::Top:
      return LXW_ALIGN_VERTICAL_TOP;
    case SpreadsheetWriter::Vertical::Centre:
      return LXW_ALIGN_VERTICAL_CENTER;
    case SpreadsheetWriter::Vertical::Bottom:
      break;
  }
  return LXW_ALIGN_VERTICAL_BOTTOM;
}

std::string errnoText(int e) { return std::strerror(e); }

// The names a workbook takes: 1 to 31 characters, none of []:*?/\, no
// apostrophe at either end.
bool validSheetName(const std::string& name) {
  if (name.empty() || name.front() == '\'' || name.back() == '\'') return false;
  size_t characters = 0;
  for (unsigned char c : name) {
    if ((c & 0xC0) != 0x80) ++characters;
    if (std::strchr("[]:*?/\\", c) && c) return false;
  }
  return characters <= 31;
}

}  // namespace

bool SpreadsheetWriter::AddSheet(const std::string& name) {
  if (!validSheetName(name)) return false;
  for (const Sheet& s : m_sheets)
    if (s.name == name) return false;
  m_sheets.push_back(Sheet{name, {}, {}});
  return true;
}

void SpreadsheetWriter::SetFormat(const CellFormat& format) {
  if (!m_sheets.empty()) m_sheets.back().format = format;
}

SpreadsheetWriter::CellFormat SpreadsheetWriter::Format() const {
  return m_sheets.empty() ? CellFormat{} : m_sheets.back().format;
}

bool SpreadsheetWriter::SetCellText(uint32_t row, uint32_t column, const std::string& text) {
  if (m_sheets.empty() || row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns) return false;
  m_sheets.back().cells[{row - 1, column - 1}] = text;
  return true;
}

bool SpreadsheetWriter::SaveAs(const std::string& path, std::string* error) const {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  namespace fs = std::filesystem;
  const fs::path target(path);
  if (target.filename().empty()) return fail("no file name");
  std::error_code ec;
  if (fs::is_directory(target, ec)) return fail("a folder of that name exists");
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");

  // The temporary name is claimed first, so that no other writer shares it.
  std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return fail(errnoText(errno));
  close(fd);
  struct Remove {
    const std::string& name;
    bool keep = false;
    ~Remove() {
      if (!keep) std::remove(name.c_str());
    }
  } cleanup{temporary};

  lxw_workbook_options options{};
  std::string tmpdir = folder.string();
  options.tmpdir = tmpdir.data();
  lxw_workbook* raw = workbook_new_opt(temporary.c_str(), &options);
  if (!raw) return fail("the workbook cannot be made");
  Workbook book(raw);
  const std::vector<Sheet> sheets = m_sheets.empty() ? std::vector<Sheet>{Sheet{"Sheet1", {}, {}}} : m_sheets;
  for (const Sheet& s : sheets) {
    lxw_worksheet* sheet = workbook_add_worksheet(book.get(), s.name.c_str());
    if (!sheet) return fail("the sheet \"" + s.name + "\" cannot be added");
    lxw_format* format = workbook_add_format(book.get());
    if (!format) return fail("no memory for a format");
    format_set_align(format, horizontalOf(s.format.horizontal));
    format_set_align(format, verticalOf(s.format.vertical));
    if (s.format.text) format_set_num_format(format, "@");
    for (const auto& [cell, text] : s.cells) {
      const lxw_error e = worksheet_write_string(sheet, cell.first, static_cast<lxw_col_t>(cell.second),
                                                 text.c_str(), format);
      if (e != LXW_NO_ERROR) return fail(lxw_strerror(e));
    }
  }
  const lxw_error closed = workbook_close(book.release());
  if (closed != LXW_NO_ERROR) return fail(lxw_strerror(closed));
  // Readable as a file the user saved, not as the private temporary.
  const mode_t mask = umask(0);
  umask(mask);
  chmod(temporary.c_str(), 0666 & ~mask);
  if (std::rename(temporary.c_str(), path.c_str()) != 0) return fail(errnoText(errno));
  cleanup.keep = true;
  return true;
}

}  // namespace office
