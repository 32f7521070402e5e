// One frame of a captured call stack.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/CZqKernel_List.h"

class CZqKernel_CallStack_Node : public CZqKernel_List_Node<CZqKernel_CallStack_Node> {
 public:
  // Line of a frame that has no address.
  static constexpr uint32_t kNoLine = 0xffffffffu;

  std::string m_strFile;
  std::string m_strSymbol;
  uint32_t m_nLine = 0;
};
