// corelay-symbolize DUMP: names the raw frames of a crash dump. Started by
// the crash handler of a dying process, which waits for it.
#include "kernel/CZqKernel_Dump.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return CZqKernel_Dump::NameFrames(argv[1]) ? 0 : 1;
}
