// One pipeline on one document, in a process of its own so that its peak
// memory is its own: "ours" (LibreOffice to PDF through the office layer,
// then every page from tandora-pages at 110 dpi) or "plain" (soffice
// --convert-to pdf, then pdftoppm -r 110 -jpeg for page 1 and then the
// rest). Prints "first_ms total_ms pages peak_kb": the time to the first
// page, to the last, the pages, and the largest resident size of any
// process of the pipeline.
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "office/ChildProcess.h"
#include "office/DocumentConverter.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

bool Run(const std::vector<std::string>& argv) {
  office::ChildProcess child;
  std::string error;
  if (!child.Start(argv, {}, false, error)) return false;
  const auto status = child.Wait(std::chrono::minutes(5));
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

office::DocumentKind KindOf(const std::string& ext) {
  if (ext == "pdf") return office::DocumentKind::Pdf;
  if (ext == "pptx") return office::DocumentKind::PowerPoint;
  if (ext == "xlsx") return office::DocumentKind::Excel;
  return office::DocumentKind::Word;
}

int PdfPages(const fs::path& pdf, const fs::path& work) {
  // pdfinfo's "Pages:" line.
  const fs::path out = work / "info.txt";
  const std::string command = "pdfinfo '" + pdf.string() + "' > '" + out.string() + "'";
  if (std::system(command.c_str()) != 0) return 0;
  FILE* f = std::fopen(out.c_str(), "r");
  if (!f) return 0;
  char line[256];
  int pages = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "Pages: %d", &pages) == 1) break;
  std::fclose(f);
  return pages;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: documents_bench ours|plain FILE WORKDIR TANDORA_PAGES\n");
    return 2;
  }
  const std::string mode = argv[1];
  const fs::path input = fs::absolute(argv[2]), work = fs::absolute(argv[3]);
  fs::create_directories(work);
  const std::string ext = input.extension().string().substr(1);
  const auto start = Clock::now();
  double first = 0;
  int pages = 0;
  if (mode == "ours") {
    office::DocumentConverter::Options o;
    o.office.parentFolder = work.string();
    o.office.timeout = std::chrono::minutes(5);
    o.renderer.program = argv[4];
    office::DocumentConverter converter(o);
    if (converter.Open(input.string(), ext, KindOf(ext)) != office::DocumentConverter::Status::Ok) {
      std::fprintf(stderr, "open: %s\n", converter.Error().c_str());
      return 1;
    }
    pages = converter.PageCount();
    std::vector<uint8_t> jpeg;
    for (int page = 1; page <= pages; ++page) {
      if (!converter.RenderPage(page, 110, jpeg)) return 1;
      if (page == 1) first = Ms(start);
    }
    converter.Close();
  } else {
    fs::path pdf = input;
    if (ext != "pdf") {
      const std::vector<std::string> soffice = {"soffice",
                                                "--headless",
                                                "--norestore",
                                                "--nolockcheck",
                                                "-env:UserInstallation=file://" + (work / "profile").string(),
                                                "--convert-to",
                                                "pdf",
                                                "--outdir",
                                                work.string(),
                                                input.string()};
      if (!Run(soffice)) return 1;
      pdf = work / (input.stem().string() + ".pdf");
    }
    pages = PdfPages(pdf, work);
    const std::string out = (work / "page").string();
    if (!Run({"pdftoppm", "-r", "110", "-jpeg", "-f", "1", "-l", "1", pdf.string(), out})) return 1;
    first = Ms(start);
    if (pages > 1 &&
        !Run({"pdftoppm", "-r", "110", "-jpeg", "-f", "2", "-l", std::to_string(pages), pdf.string(), out}))
      return 1;
  }
  const double total = Ms(start);
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  std::printf("%.0f %.0f %d %ld\n", first, total, pages, children.ru_maxrss);
  return 0;
}
