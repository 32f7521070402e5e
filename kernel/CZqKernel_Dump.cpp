// The signal handler of the crash report. Everything reachable from
// onFatalSignal is async-signal-safe: no allocation, no stdio, no locks; the
// paths and settings it needs are prepared in static buffers beforehand.
#include "kernel/CZqKernel_Dump.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

extern char** environ;

char CZqKernel_Dump::m_pAppName[256] = {};
CZqKernel_Dump::CallBack CZqKernel_Dump::m_pCallBack = nullptr;

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kPathMax = 4096;
constexpr int kMaxFrames = 128;
// How long the handler waits for the helper that names the frames.
constexpr int kSymbolizerWaitMs = 20000;

char g_folder[kPathMax];
char g_symbolizer[kPathMax];
std::atomic<bool> g_save{true};
std::atomic<bool> g_installed{false};
std::atomic<long> g_handlingThread{0};

size_t altStackSize() {
  long min = sysconf(_SC_SIGSTKSZ);
  return static_cast<size_t>(min > 0 ? min : 0) + 256 * 1024;
}

// An alternate signal stack for one thread, taken down before it is freed.
class AltStack {
 public:
  bool install() {
    if (m_stack) return true;
    m_size = altStackSize();
    m_stack.reset(new (std::nothrow) char[m_size]);
    if (!m_stack) return false;
    stack_t ss{};
    ss.ss_sp = m_stack.get();
    ss.ss_size = m_size;
    if (sigaltstack(&ss, nullptr) != 0) {
      m_stack.reset();
      return false;
    }
    return true;
  }
  ~AltStack() {
    if (!m_stack) return;
    stack_t ss{};
    ss.ss_flags = SS_DISABLE;
    sigaltstack(&ss, nullptr);
  }

 private:
  std::unique_ptr<char[]> m_stack;
  size_t m_size = 0;
};

thread_local AltStack t_altStack;

void copyPath(char* dst, const char* src) {
  size_t n = src ? std::strlen(src) : 0;
  if (n >= kPathMax) n = kPathMax - 1;
  std::memcpy(dst, src ? src : "", n);
  dst[n] = 0;
}

// --- async-signal-safe output --------------------------------------------

// Decimal digits of v into anything with put(char).
template <typename Sink>
void putDec(Sink& sink, unsigned long long v) {
  char tmp[24];
  int n = 0;
  do tmp[n++] = static_cast<char>('0' + v % 10);
  while ((v /= 10) != 0);
  while (n) sink.put(tmp[--n]);
}

class SafeWriter {
 public:
  explicit SafeWriter(int fd) : m_fd(fd) {}
  ~SafeWriter() { flush(); }
  void str(const char* s) {
    while (*s) put(*s++);
  }
  void dec(unsigned long long v) { putDec(*this, v); }
  void sdec(long long v) {
    if (v < 0) {
      put('-');
      dec(0ull - static_cast<unsigned long long>(v));
    } else {
      dec(static_cast<unsigned long long>(v));
    }
  }
  void hex(unsigned long long v) {
    static const char kDigits[] = "0123456789abcdef";
    str("0x");
    for (int shift = 60; shift >= 0; shift -= 4) put(kDigits[(v >> shift) & 15]);
  }
  void put(char c) {
    if (m_len == sizeof m_buf) flush();
    m_buf[m_len++] = c;
  }
  void flush() {
    size_t off = 0;
    while (off < m_len) {
      ssize_t w = write(m_fd, m_buf + off, m_len - off);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      off += static_cast<size_t>(w);
    }
    m_len = 0;
  }

 private:
  int m_fd;
  char m_buf[2048];
  size_t m_len = 0;
};

// Small bounded string building in a caller's buffer.
struct SafeText {
  char* buf;
  size_t cap;
  size_t len = 0;
  void put(char c) {
    if (len + 1 < cap) buf[len++] = c;
    buf[len] = 0;
  }
  void str(const char* s) {
    while (*s) put(*s++);
  }
  void dec(unsigned long long v) { putDec(*this, v); }
};

struct Civil {
  long long year;
  unsigned month, day, hour, minute, second;
};

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's method),
// because gmtime is not async-signal-safe.
Civil civilFromSeconds(long long t) {
  long long days = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
  long long secs = t - days * 86400;
  Civil c{};
  c.hour = static_cast<unsigned>(secs / 3600);
  c.minute = static_cast<unsigned>(secs / 60 % 60);
  c.second = static_cast<unsigned>(secs % 60);
  long long z = days + 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  c.day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  c.month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  c.year = yoe + era * 400 + (c.month <= 2 ? 1 : 0);
  return c;
}

void fileNameFor(long long utc, SafeText& t) {
  Civil c = civilFromSeconds(utc);
  if (c.year < 0) c.year = 0;
  t.dec(static_cast<unsigned long long>(c.year));
  t.str("-");
  t.dec(c.month);
  t.str("-");
  t.dec(c.day);
  t.str("_");
  t.dec(c.hour);
  t.str("-");
  t.dec(c.minute);
  t.str("-");
  t.dec(c.second);
  t.str(".dmp");
}

const char* signalName(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "?";
  }
}

struct Frames {
  uintptr_t pc[kMaxFrames];
  int count = 0;
};

_Unwind_Reason_Code collectFrame(_Unwind_Context* ctx, void* arg) {
  auto* f = static_cast<Frames*>(arg);
  if (f->count >= kMaxFrames) return _URC_END_OF_STACK;
  f->pc[f->count++] = _Unwind_GetIP(ctx);
  return _URC_NO_REASON;
}

uintptr_t contextPc(const ucontext_t* uc) {
#if defined(__x86_64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return 0;
#endif
}

void writeRegisters(SafeWriter& w, const ucontext_t* uc) {
#if defined(__x86_64__)
  static const char* const kNames[NGREG] = {"r8",  "r9",  "r10",    "r11", "r12",    "r13",     "r14", "r15",
                                            "rdi", "rsi", "rbp",    "rbx", "rdx",    "rax",     "rcx", "rsp",
                                            "rip", "efl", "csgsfs", "err", "trapno", "oldmask", "cr2"};
  for (int i = 0; i < NGREG; ++i) {
    w.str(kNames[i]);
    w.put('=');
    w.hex(static_cast<unsigned long long>(uc->uc_mcontext.gregs[i]));
    w.put('\n');
  }
#elif defined(__aarch64__)
  for (int i = 0; i < 31; ++i) {
    w.put('x');
    w.dec(static_cast<unsigned>(i));
    w.put('=');
    w.hex(uc->uc_mcontext.regs[i]);
    w.put('\n');
  }
  w.str("sp=");
  w.hex(uc->uc_mcontext.sp);
  w.str("\npc=");
  w.hex(uc->uc_mcontext.pc);
  w.str("\npstate=");
  w.hex(uc->uc_mcontext.pstate);
  w.put('\n');
#else
  (void)w;
  (void)uc;
#endif
}

void copyFileInto(const char* path, SafeWriter& w) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char buf[1024];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) w.put(buf[i]);
  }
  close(fd);
}

bool writeReport(const char* path, int sig, const siginfo_t* info, const ucontext_t* uc, long long utc) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  {
    SafeWriter w(fd);
    w.str("[crash]\nprogram=");
    w.str(CZqKernel_Dump::m_pAppName);
    w.str("\npid=");
    w.dec(static_cast<unsigned long long>(getpid()));
    w.str("\nthread=");
    w.dec(static_cast<unsigned long long>(syscall(SYS_gettid)));
    w.str("\ntime=");
    w.sdec(utc);
    w.str("\nsignal=");
    w.dec(static_cast<unsigned>(sig));
    w.put(' ');
    w.str(signalName(sig));
    w.str("\ncode=");
    w.sdec(info ? info->si_code : 0);
    // The fault address means something only for a fault raised by the
    // processor (si_code > 0), not for a signal sent by kill or raise.
    w.str("\naddress=");
    w.hex(info && info->si_code > 0 ? reinterpret_cast<uintptr_t>(info->si_addr) : 0);
    w.str("\n[registers]\n");
    if (uc) writeRegisters(w, uc);

    // The unwinder walks through this handler and the signal frame; the
    // crashed code starts at the frame whose address is the context's pc.
    Frames frames;
    _Unwind_Backtrace(collectFrame, &frames);
    uintptr_t pc = uc ? contextPc(uc) : 0;
    int from = 0;
    for (int i = 0; i < frames.count; ++i)
      if (pc != 0 && frames.pc[i] == pc) {
        from = i + 1;
        break;
      }
    // First line: the pc of the fault itself; then return addresses.
    w.str("[frames]\n");
    if (pc != 0) {
      w.hex(pc);
      w.put('\n');
    }
    for (int i = from; i < frames.count; ++i) {
      if (frames.pc[i] == 0) continue;
      w.hex(frames.pc[i]);
      w.put('\n');
    }
    w.str("[maps]\n");
    copyFileInto("/proc/self/maps", w);
    w.str("[end]\n");
  }
  return close(fd) == 0;
}

void sleepMs(long ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// Starts the helper that names the frames and waits for it, within a limit.
void runSymbolizer(const char* dumpPath) {
  if (g_symbolizer[0] == 0) return;
  pid_t child = _Fork();
  if (child == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    char* argv[] = {g_symbolizer, const_cast<char*>(dumpPath), nullptr};
    execve(g_symbolizer, argv, environ);
    _exit(127);
  }
  if (child < 0) return;
  for (int waited = 0;; waited += 10) {
    int status = 0;
    pid_t r = waitpid(child, &status, WNOHANG);
    if (r == child || (r < 0 && errno != EINTR)) return;
    if (waited >= kSymbolizerWaitMs) {
      kill(child, SIGKILL);
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      return;
    }
    sleepMs(10);
  }
}

void reraise(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  // The signal is blocked while the handler runs: it is delivered with its
  // default action as soon as the handler returns (a fault would also recur
  // on return).
  raise(sig);
}

void onFatalSignal(int sig, siginfo_t* info, void* context) {
  int savedErrno = errno;
  long self = static_cast<long>(syscall(SYS_gettid));
  long expected = 0;
  if (!g_handlingThread.compare_exchange_strong(expected, self)) {
    // Another thread is writing the report: let it finish; its re-raise
    // ends the process. A fault inside the handler itself ends it now.
    if (expected != self)
      for (;;) sleepMs(1000);
    reraise(sig);
    return;
  }
  if (g_save.load()) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char name[64];
    SafeText nameText{name, sizeof name};
    fileNameFor(now.tv_sec, nameText);
    char path[kPathMax + 80];
    char part[kPathMax + 96];
    SafeText pathText{path, sizeof path};
    pathText.str(g_folder);
    if (g_folder[0] != 0) pathText.str("/");
    pathText.str(name);
    SafeText partText{part, sizeof part};
    partText.str(path);
    partText.str(".part");
    SafeWriter err(STDERR_FILENO);
    if (writeReport(part, sig, info, static_cast<const ucontext_t*>(context), now.tv_sec) &&
        rename(part, path) == 0) {
      runSymbolizer(path);
      if (CZqKernel_Dump::m_pCallBack) CZqKernel_Dump::m_pCallBack();
      err.str("成功保存到 ");
    } else {
      unlink(part);
      err.str("保存文件失败 ");
    }
    err.str(path);
    err.put('\n');
  }
  errno = savedErrno;
  reraise(sig);
}

std::string libraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&onFatalSignal), &info) == 0 || info.dli_fname == nullptr) return {};
  std::string path = info.dli_fname;
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

CZqKernel_Dump::CZqKernel_Dump(const char* appName, CallBack callback) {
  size_t n = appName ? std::strlen(appName) : 0;
  if (n > sizeof m_pAppName - 1) n = sizeof m_pAppName - 1;
  std::memcpy(m_pAppName, appName ? appName : "", n);
  m_pAppName[n] = 0;
  m_pCallBack = callback;
  if (!g_installed.exchange(true)) {
    if (g_folder[0] == 0) {
      char cwd[kPathMax];
      copyPath(g_folder, getcwd(cwd, sizeof cwd) ? cwd : ".");
    }
    if (g_symbolizer[0] == 0) {
      std::string helper = libraryFolder() + "/corelay-symbolize";
      if (access(helper.c_str(), X_OK) == 0) copyPath(g_symbolizer, helper.c_str());
    }
    // The first unwind loads what the unwinder needs; doing it here keeps
    // that work out of the handler.
    Frames warm;
    _Unwind_Backtrace(collectFrame, &warm);
    PrepareThread();
    struct sigaction sa {};
    sa.sa_sigaction = onFatalSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals) sigaddset(&sa.sa_mask, sig);
    for (int sig : kSignals) sigaction(sig, &sa, nullptr);
  }
  // Dumps that an earlier run left without names (helper missing or killed).
  NameLeftDumps(g_folder);
}

void CZqKernel_Dump::SetFolder(const char* folder) {
  copyPath(g_folder, folder);
  if (g_installed) NameLeftDumps(g_folder);
}

void CZqKernel_Dump::SetSaveDumps(bool save) { g_save = save; }

void CZqKernel_Dump::SetSymbolizer(const char* path) { copyPath(g_symbolizer, path); }

bool CZqKernel_Dump::PrepareThread() { return t_altStack.install(); }

std::string CZqKernel_Dump::FileNameFor(long long utcSeconds) {
  char name[64];
  SafeText t{name, sizeof name};
  fileNameFor(utcSeconds, t);
  return name;
}
