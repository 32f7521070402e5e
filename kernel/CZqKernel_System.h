// Facts about the machine.
#pragma once

#include <cstdint>

class CZqKernel_System {
 public:
  // Processors available to the program (at least 1).
  static uint32_t CPUs();
};
