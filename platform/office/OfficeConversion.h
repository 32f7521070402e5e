// Office documents to PDF through LibreOffice headless, one conversion at a
// time. The converter owns a private folder (made with mkdtemp inside the
// given folder, removed with the converter) that holds its own LibreOffice
// profile and the copy of the input under a plain name ("input.docx"), so
// neither the user's file name nor a leading "-" reaches the command line.
// soffice runs as a ChildProcess with its limits; past the time-out its
// whole process group is killed. Spreadsheets are exported one page per
// sheet.
#pragma once

#include <chrono>
#include <stop_token>
#include <string>

#include "office/ChildProcess.h"

namespace office {

class OfficeConversion {
 public:
  struct Options {
    std::string program = "soffice";
    std::string parentFolder;  // where the private folder is made
    std::chrono::milliseconds timeout{60000};
    Limits limits{4ull << 30, 120};
  };
  enum class Status { Ok, NoOffice, Failed, TimedOut };

  explicit OfficeConversion(Options options);
  ~OfficeConversion();
  OfficeConversion(const OfficeConversion&) = delete;
  OfficeConversion& operator=(const OfficeConversion&) = delete;

  // `input` with its extension `ext` (without the dot, "docx") to a PDF in
  // the private folder; `pdf` is its path. An earlier conversion's files go
  // first. `error` says why not, for the log.
  // A `stop` asked ends the conversion as a time-out does.
  Status ToPdf(const std::string& input, const std::string& ext, bool spreadsheet, std::string& pdf,
               std::string& error, std::stop_token stop = {});
  // The private folder ("" when it could not be made).
  const std::string& Folder() const { return m_folder; }
  // The process group of the conversion under way (0: none); for tests.
  pid_t LastGroup() const { return m_lastGroup; }

 private:
  Options m_options;
  std::string m_folder;
  pid_t m_lastGroup = 0;
};

}  // namespace office
