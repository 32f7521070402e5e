// Naming the raw frames of a crash dump, outside the crashed process's
// signal handler: in the helper process it starts, or at the next start.
// A dump file is outside input here: every section is looked for, not
// assumed, and the file is replaced only whole, through a temporary.
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/CZqKernel_CallStack.h"
#include "kernel/CZqKernel_Dump.h"
#include "kernel/CZqKernel_Symbols.h"
#include "kernel/KernelFiles.h"

namespace {

constexpr size_t kMaxFrames = 256;
constexpr const char* kMagic = "[crash]\n";

// The text between "\n<name>\n" and the next section mark.
bool section(const std::string& text, const char* name, std::string& out, size_t* at = nullptr) {
  std::string mark = std::string("\n") + name + "\n";
  size_t start = text.find(mark);
  if (start == std::string::npos) return false;
  size_t body = start + mark.size();
  size_t end = text.find("\n[", body - 1);
  out = text.substr(body, end == std::string::npos ? std::string::npos : end + 1 - body);
  if (at) *at = start + 1;
  return true;
}

}  // namespace

bool CZqKernel_Dump::NameFrames(const std::string& dumpPath) {
  std::string text;
  if (!corelay::readWholeFile(dumpPath, text) || text.rfind(kMagic, 0) != 0) return false;
  text = "\n" + text;  // so that every section mark starts a line
  std::string frames, maps, unused;
  size_t mapsAt = 0;
  if (section(text, "[stack]", unused)) return true;
  if (!section(text, "[frames]", frames) || !section(text, "[maps]", maps, &mapsAt)) return false;

  auto symbols = CZqKernel_Symbols::FromMaps(maps);
  if (!symbols) return false;
  std::string stack = "[stack]\n";
  std::istringstream lines(frames);
  std::string line;
  size_t n = 0;
  while (std::getline(lines, line) && n < kMaxFrames) {
    char* end = nullptr;
    unsigned long long pc = std::strtoull(line.c_str(), &end, 16);
    if (end == line.c_str() || pc == 0) continue;
    CZqKernel_Symbols::Frame f;
    // The first frame is the faulting instruction itself, the rest return
    // addresses.
    symbols->Lookup(static_cast<uintptr_t>(pc), n != 0, f);
    stack += CZqKernel_CallStack::FormatLine(f.file, f.line, f.symbol);
    ++n;
  }
  text.insert(mapsAt, stack);
  text.erase(0, 1);

  return corelay::replaceFile(dumpPath, text);
}

void CZqKernel_Dump::NameLeftDumps(const std::string& folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code fec;
    if (it->path().extension() == ".dmp" && it->is_regular_file(fec)) NameFrames(it->path().string());
  }
}
