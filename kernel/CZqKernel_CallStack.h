// Captures the call stack of the calling thread and names every frame with
// its function, source file and line, for diagnostics. Frames are listed
// from the innermost caller outwards.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/CZqKernel_CallStack_Node.h"
#include "kernel/CZqKernel_List.h"

class CZqKernel_CallStack {
 public:
  CZqKernel_CallStack() = default;
  // The frames have one owner: a copy would free them twice.
  CZqKernel_CallStack(const CZqKernel_CallStack&) = delete;
  CZqKernel_CallStack& operator=(const CZqKernel_CallStack&) = delete;
  CZqKernel_CallStack(CZqKernel_CallStack&& o) noexcept;
  CZqKernel_CallStack& operator=(CZqKernel_CallStack&& o) noexcept;
  virtual ~CZqKernel_CallStack();

  // Releases earlier frames and captures the stack of the caller of
  // Capture, leaving out `skip` further frames; returns 1.
  uint32_t Capture(uint32_t skip = 0);
  // One "file(line) : symbol" line per frame, from the first.
  std::string Format() const;
  // "file(line) : symbol\n", the line format of every stack this library
  // writes (also the named stack of a crash dump).
  static std::string FormatLine(const std::string& file, uint32_t line, const std::string& symbol);
  // Writes Format() to the diagnostic output (standard error).
  void Show() const;
  // Frees every frame; Stack() is null afterwards.
  void Release();
  // The captured frames, null when nothing is captured.
  CZqKernel_List<CZqKernel_CallStack_Node>* Stack() const { return m_pStack; }

 private:
  CZqKernel_List<CZqKernel_CallStack_Node>* m_pStack = nullptr;
};
