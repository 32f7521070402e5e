#include "office/OfficeConversion.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace office {

namespace fs = std::filesystem;

namespace {

// Only letters and digits of the extension reach the command line.
std::string plainExtension(const std::string& ext) {
  std::string out;
  for (char c : ext)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
  return out.substr(0, 8);
}

}  // namespace

OfficeConversion::OfficeConversion(Options options) : m_options(std::move(options)) {
  std::string pattern =
      (m_options.parentFolder.empty() ? fs::temp_directory_path().string() : m_options.parentFolder) +
      "/office-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data())) m_folder = name.data();
}

OfficeConversion::~OfficeConversion() {
  if (m_folder.empty()) return;
  std::error_code ignored;
  fs::remove_all(m_folder, ignored);
}

OfficeConversion::Status OfficeConversion::ToPdf(const std::string& input, const std::string& ext,
                                                 bool spreadsheet, std::string& pdf, std::string& error,
                                                 std::stop_token stop) {
  pdf.clear();
  if (m_folder.empty()) {
    error = "no private folder";
    return Status::Failed;
  }
  const std::string plain = plainExtension(ext);
  if (plain.empty()) {
    error = "no extension";
    return Status::Failed;
  }
  const fs::path work = fs::path(m_folder) / "doc";
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::create_directories(work, ec);
  const fs::path copy = work / ("input." + plain);
  if (!fs::copy_file(input, copy, fs::copy_options::overwrite_existing, ec)) {
    error = "cannot copy the input: " + ec.message();
    return Status::Failed;
  }
  // One page per sheet: the export's options ride on the filter name.
  const std::string target =
      spreadsheet ? R"(pdf:calc_pdf_Export:{"SinglePageSheets":{"type":"boolean","value":"true"}})" : "pdf";
  const std::vector<std::string> argv = {m_options.program,
                                         "--headless",
                                         "--norestore",
                                         "--nolockcheck",
                                         "-env:UserInstallation=file://" + m_folder + "/profile",
                                         "--convert-to",
                                         target,
                                         "--outdir",
                                         work.string(),
                                         copy.string()};
  ChildProcess child;
  int number = 0;
  // Its temporary files and whatever it keeps in a home stay in the folder.
  fs::create_directories(fs::path(m_folder) / "tmp", ec);
  const std::vector<std::string> environment = {"HOME=" + m_folder, "TMPDIR=" + m_folder + "/tmp"};
  if (!child.Start(argv, m_options.limits, false, error, &number, environment))
    return number == ENOENT || number == EACCES ? Status::NoOffice : Status::Failed;
  m_lastGroup = child.Pid();
  const auto status = child.Wait(m_options.timeout, stop);
  if (!status) {
    child.Kill();
    error = "timed out";
    return Status::TimedOut;
  }
  // soffice says 0 also when it could not load the input: the PDF decides.
  const fs::path out = work / "input.pdf";
  if (!fs::is_regular_file(out, ec) || fs::file_size(out, ec) == 0) {
    error = WIFEXITED(*status) ? "no PDF (exit " + std::to_string(WEXITSTATUS(*status)) + ")"
                               : "no PDF (signal " + std::to_string(WTERMSIG(*status)) + ")";
    return Status::Failed;
  }
  pdf = out.string();
  return Status::Ok;
}

}  // namespace office
