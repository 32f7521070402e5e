#include "kernel/CZqKernel_CallStack.h"

#include <unistd.h>
#include <unwind.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

#include "kernel/CZqKernel_Symbols.h"

namespace {

// The symbol tables of this process, read once and refreshed for every
// capture (libraries may have been loaded since); lookups of all threads are
// serialised.
class CallStackManager {
 public:
  static CallStackManager& Instance() {
    static CallStackManager manager;
    return manager;
  }
  void Name(void* const* pcs, int n, CZqKernel_List<CZqKernel_CallStack_Node>& list) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_symbols)
      m_symbols = CZqKernel_Symbols::ForSelf();
    else
      m_symbols->Refresh();
    for (int i = 0; i < n; ++i) {
      auto node = std::make_unique<CZqKernel_CallStack_Node>();
      auto pc = reinterpret_cast<uintptr_t>(pcs[i]);
      if (pc == 0) {
        node->m_strFile = "no symbols";
        node->m_strSymbol = "no symbols";
        node->m_nLine = CZqKernel_CallStack_Node::kNoLine;
      } else {
        CZqKernel_Symbols::Frame f;
        if (m_symbols)
          m_symbols->Lookup(pc, true, f);
        else
          f.symbol = std::to_string(pc);
        node->m_strFile = std::move(f.file);
        node->m_strSymbol = std::move(f.symbol);
        node->m_nLine = f.line;
      }
      list.PushBack(node.release());
    }
  }

 private:
  std::mutex m_mutex;
  std::unique_ptr<CZqKernel_Symbols> m_symbols;
};

constexpr int kMaxFrames = 128;

struct Collected {
  void* pcs[kMaxFrames];
  int count = 0;
};

_Unwind_Reason_Code collect(_Unwind_Context* ctx, void* arg) {
  auto* c = static_cast<Collected*>(arg);
  if (c->count >= kMaxFrames) return _URC_END_OF_STACK;
  c->pcs[c->count++] = reinterpret_cast<void*>(_Unwind_GetIP(ctx));
  return _URC_NO_REASON;
}

}  // namespace

CZqKernel_CallStack::CZqKernel_CallStack(CZqKernel_CallStack&& o) noexcept
    : m_pStack(std::exchange(o.m_pStack, nullptr)) {}

CZqKernel_CallStack& CZqKernel_CallStack::operator=(CZqKernel_CallStack&& o) noexcept {
  if (this != &o) {
    Release();
    m_pStack = std::exchange(o.m_pStack, nullptr);
  }
  return *this;
}

CZqKernel_CallStack::~CZqKernel_CallStack() { Release(); }

__attribute__((noinline)) uint32_t CZqKernel_CallStack::Capture(uint32_t skip) {
  Release();
  // The unwinder is called directly (not backtrace(), which sanitizers wrap
  // in frames of their own): frame 0 is this function.
  Collected c;
  _Unwind_Backtrace(collect, &c);
  int n = c.count;
  int first = static_cast<int>(std::min<uint32_t>(skip + 1, static_cast<uint32_t>(n)));
  auto list = std::make_unique<CZqKernel_List<CZqKernel_CallStack_Node>>();
  CallStackManager::Instance().Name(c.pcs + first, n - first, *list);
  m_pStack = list.release();
  return 1;
}

std::string CZqKernel_CallStack::Format() const {
  std::string out;
  if (!m_pStack) return out;
  for (auto* p = m_pStack->First(); p; p = p->Next())
    out += FormatLine(p->m_strFile, p->m_nLine, p->m_strSymbol);
  return out;
}

std::string CZqKernel_CallStack::FormatLine(const std::string& file, uint32_t line,
                                            const std::string& symbol) {
  // The line prints as a signed number, so a frame without an address shows -1.
  int n = std::snprintf(nullptr, 0, "%s(%d) : %s\n", file.c_str(), static_cast<int>(line), symbol.c_str());
  std::string text(static_cast<size_t>(n), '\0');
  std::snprintf(text.data(), text.size() + 1, "%s(%d) : %s\n", file.c_str(), static_cast<int>(line),
                symbol.c_str());
  return text;
}

void CZqKernel_CallStack::Show() const {
  std::string text = Format();
  std::fwrite(text.data(), 1, text.size(), stderr);
}

void CZqKernel_CallStack::Release() {
  if (!m_pStack) return;
  while (auto* p = m_pStack->First()) {
    m_pStack->Remove(p);
    delete p;
  }
  delete m_pStack;
  m_pStack = nullptr;
}
