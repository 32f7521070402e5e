#include "kernel/CZqKernel_System.h"

#include <unistd.h>

uint32_t CZqKernel_System::CPUs() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<uint32_t>(n) : 1;
}
