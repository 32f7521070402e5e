// Process-wide memory-manager object that the transport obtains before each
// allocation and release of its datagrams and connections. It holds nothing;
// it exists so that those paths have one place to hook into.
#pragma once

class CZqKernel_Memory {
 public:
  CZqKernel_Memory();
  CZqKernel_Memory(const CZqKernel_Memory&);
  CZqKernel_Memory& operator=(const CZqKernel_Memory&);
  virtual ~CZqKernel_Memory();

  // The one instance, created on first use and destroyed at exit.
  static CZqKernel_Memory& Instance();
};
