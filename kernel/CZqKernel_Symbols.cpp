#include "kernel/CZqKernel_Symbols.h"

#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

const Dwfl_Callbacks kCallbacks = {
    dwfl_linux_proc_find_elf,
    dwfl_standard_find_debuginfo,
    nullptr,
    nullptr,
};

struct DwflDeleter {
  void operator()(Dwfl* d) const { dwfl_end(d); }
};
struct FileDeleter {
  void operator()(FILE* f) const { std::fclose(f); }
};

std::string hex(uintptr_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
  return buf;
}

std::string demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> d(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                &std::free);
  return status == 0 && d ? std::string(d.get()) : std::string(name);
}

}  // namespace

struct CZqKernel_Symbols::Session {
  std::unique_ptr<Dwfl, DwflDeleter> dwfl;
  bool self = false;
};

CZqKernel_Symbols::CZqKernel_Symbols(std::unique_ptr<Session> s) : m_session(std::move(s)) {}
CZqKernel_Symbols::~CZqKernel_Symbols() = default;

std::unique_ptr<CZqKernel_Symbols> CZqKernel_Symbols::ForSelf() {
  auto s = std::make_unique<Session>();
  s->dwfl.reset(dwfl_begin(&kCallbacks));
  if (!s->dwfl) return nullptr;
  s->self = true;
  std::unique_ptr<CZqKernel_Symbols> symbols(new CZqKernel_Symbols(std::move(s)));
  if (!symbols->Refresh()) return nullptr;
  return symbols;
}

std::unique_ptr<CZqKernel_Symbols> CZqKernel_Symbols::FromMaps(const std::string& mapsText) {
  auto s = std::make_unique<Session>();
  s->dwfl.reset(dwfl_begin(&kCallbacks));
  if (!s->dwfl || mapsText.empty()) return nullptr;
  std::unique_ptr<FILE, FileDeleter> f(fmemopen(const_cast<char*>(mapsText.data()), mapsText.size(), "r"));
  if (!f) return nullptr;
  dwfl_report_begin(s->dwfl.get());
  int rc = dwfl_linux_proc_maps_report(s->dwfl.get(), f.get());
  dwfl_report_end(s->dwfl.get(), nullptr, nullptr);
  if (rc != 0) return nullptr;
  return std::unique_ptr<CZqKernel_Symbols>(new CZqKernel_Symbols(std::move(s)));
}

bool CZqKernel_Symbols::Refresh() {
  if (!m_session->self) return false;
  Dwfl* d = m_session->dwfl.get();
  dwfl_report_begin(d);
  int rc = dwfl_linux_proc_report(d, getpid());
  dwfl_report_end(d, nullptr, nullptr);
  return rc == 0;
}

bool CZqKernel_Symbols::Lookup(uintptr_t pc, bool returnAddress, Frame& out) const {
  out = Frame();
  out.file = "??";
  out.symbol = hex(pc);
  Dwarf_Addr addr = returnAddress && pc > 0 ? pc - 1 : pc;
  Dwfl_Module* mod = dwfl_addrmodule(m_session->dwfl.get(), addr);
  if (mod == nullptr) return false;
  if (const char* module =
          dwfl_module_info(mod, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
    out.symbol += std::string(" in ") + module;
  GElf_Off offset = 0;
  GElf_Sym sym;
  if (const char* name = dwfl_module_addrinfo(mod, addr, &offset, &sym, nullptr, nullptr, nullptr))
    out.symbol = demangle(name);
  if (Dwfl_Line* line = dwfl_module_getsrc(mod, addr)) {
    int lineNo = 0;
    if (const char* src = dwfl_lineinfo(line, nullptr, &lineNo, nullptr, nullptr, nullptr)) {
      out.file = src;
      out.line = lineNo > 0 ? static_cast<uint32_t>(lineNo) : 0;
    }
  }
  return true;
}
