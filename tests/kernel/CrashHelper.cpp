// Test program: installs the crash report and crashes on purpose.
//   kernel_crash_helper FOLDER MODE SAVE SYMBOLIZER MARKER
// MODE: segv, abort, fpe, overflow (endless recursion) or start (install, name left dumps, exit 0);
// SAVE: 1 or 0; SYMBOLIZER: "-" keeps the default, "none" disables it;
// MARKER: file the crash callback creates.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "kernel/CZqKernel_Dump.h"

namespace {

const char* g_marker = nullptr;

void onDumpWritten() {
  int fd = open(g_marker, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) close(fd);
}

volatile int* g_null = nullptr;

__attribute__((noinline)) void crashHereOnPurpose(const char* mode) {
  if (std::strcmp(mode, "segv") == 0) *g_null = 42;
  if (std::strcmp(mode, "abort") == 0) std::abort();
  if (std::strcmp(mode, "fpe") == 0) std::raise(SIGFPE);
  if (std::strcmp(mode, "overflow") == 0) {
    volatile char frame[512];
    frame[0] = 1;
    crashHereOnPurpose(mode);
    frame[1] = frame[0];  // keeps the call from becoming a jump
  }
  asm volatile("");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  g_marker = argv[5];
  CZqKernel_Dump::SetFolder(argv[1]);
  CZqKernel_Dump::SetSaveDumps(std::strcmp(argv[3], "1") == 0);
  if (std::strcmp(argv[4], "none") == 0) CZqKernel_Dump::SetSymbolizer("");
  CZqKernel_Dump dump("kernel_crash_helper", onDumpWritten);
  if (std::strcmp(argv[4], "none") == 0) CZqKernel_Dump::SetSymbolizer("");
  if (std::strcmp(argv[2], "start") == 0) return 0;
  // Crash on a second thread; only the overflow needs its own alternate
  // stack there.
  std::thread t([&] {
    if (std::strcmp(argv[2], "overflow") == 0) CZqKernel_Dump::PrepareThread();
    crashHereOnPurpose(argv[2]);
  });
  t.join();
  return 3;
}
