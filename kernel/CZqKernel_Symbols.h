// Names code addresses of a process with its function, source file and
// line, from the debug information of the modules it has mapped. Used for
// the call stacks of the running process and, after a crash, for the raw
// frames of a dump together with the module map saved in it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CZqKernel_Symbols {
 public:
  struct Frame {
    std::string file;    // source file, "??" when unknown
    std::string symbol;  // demangled function name, else the address in hex
    uint32_t line = 0;   // 0 when unknown
  };

  // The modules of the calling process (as mapped now).
  static std::unique_ptr<CZqKernel_Symbols> ForSelf();
  // The modules listed in a saved module map (the text of /proc/<pid>/maps).
  static std::unique_ptr<CZqKernel_Symbols> FromMaps(const std::string& mapsText);

  ~CZqKernel_Symbols();
  CZqKernel_Symbols(const CZqKernel_Symbols&) = delete;
  CZqKernel_Symbols& operator=(const CZqKernel_Symbols&) = delete;

  // Re-reads the calling process's map (libraries loaded since); self only.
  bool Refresh();
  // `returnAddress`: pc follows a call, so it is named by the byte before,
  // which lies inside the call. False when no module holds the address
  // (`out` then carries the address only).
  bool Lookup(uintptr_t pc, bool returnAddress, Frame& out) const;

 private:
  struct Session;
  explicit CZqKernel_Symbols(std::unique_ptr<Session> s);
  std::unique_ptr<Session> m_session;
};
