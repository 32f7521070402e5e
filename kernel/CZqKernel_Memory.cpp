#include "kernel/CZqKernel_Memory.h"

CZqKernel_Memory::CZqKernel_Memory() = default;
CZqKernel_Memory::CZqKernel_Memory(const CZqKernel_Memory&) = default;
CZqKernel_Memory& CZqKernel_Memory::operator=(const CZqKernel_Memory&) = default;
CZqKernel_Memory::~CZqKernel_Memory() = default;

CZqKernel_Memory& CZqKernel_Memory::Instance() {
  static CZqKernel_Memory instance;
  return instance;
}
