// A stand-in for an installed program, built once per version (A and B):
// "--version" prints the version; otherwise it appends "started <version>
// <argv0> <args...>" to $UPDATE_TEST_RECORD, runs until SIGTERM and then
// appends "stopped <version>".
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef PRODUCT_VERSION
#error PRODUCT_VERSION names the version this build prints
#endif

namespace {

void record(const std::string& line) {
  const char* path = std::getenv("UPDATE_TEST_RECORD");
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", PRODUCT_VERSION);
    return 0;
  }
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigprocmask(SIG_BLOCK, &term, nullptr);
  std::string line = std::string("started ") + PRODUCT_VERSION;
  for (int i = 0; i < argc; ++i) line += std::string(" ") + argv[i];
  record(line);
  int signal = 0;
  sigwait(&term, &signal);
  record(std::string("stopped ") + PRODUCT_VERSION);
  return 0;
}
