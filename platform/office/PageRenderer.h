// The PDF calls the converter thread makes (open, page count, page size,
// one page as a JPEG), served by the renderer program tandora-pages, one per
// open document (PagesProtocol.h). The renderer runs as a ChildProcess with
// its limits and every request has a time-out: a PDF that crashes or stalls
// poppler ends the renderer, and the call fails, never the client.
#pragma once

#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "office/ChildProcess.h"

namespace office {

// The renderer's address space: 2 GiB, none where it is built with
// AddressSanitizer (whose shadow memory alone reserves terabytes).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr uint64_t kRendererAddressSpace = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr uint64_t kRendererAddressSpace = 0;
#else
inline constexpr uint64_t kRendererAddressSpace = 2ull << 30;
#endif
#else
inline constexpr uint64_t kRendererAddressSpace = 2ull << 30;
#endif

class PageRenderer {
 public:
  struct Options {
    std::string program;  // tandora-pages (beside the client)
    std::chrono::milliseconds timeout{30000};
    Limits limits{kRendererAddressSpace, 60};
  };
  enum class Status { Ok, CannotOpen, Locked, NoPages, Failed, TimedOut };

  explicit PageRenderer(Options options) : m_options(std::move(options)) {}
  ~PageRenderer() = default;
  PageRenderer(const PageRenderer&) = delete;
  PageRenderer& operator=(const PageRenderer&) = delete;

  // Starts a renderer for `pdf` (a running one ends first) and reads the
  // page count.
  Status Open(const std::string& pdf);
  int PageCount() const { return m_pages; }
  bool IsOpen() const { return m_child.Running(); }
  Status PageSize(int page, double& widthPt, double& heightPt);
  // Page `page` (1-based) at `dpi` (see PagesProtocol.h for the bound).
  Status RenderPage(int page, int dpi, std::vector<uint8_t>& jpeg);
  void Close();
  // A stop asked ends the request under way as a time-out does.
  void SetStop(std::stop_token stop) { m_stop = std::move(stop); }
  // The renderer's process group (0: none), for tests.
  pid_t Group() const { return m_child.Pid() > 0 ? m_child.Pid() : 0; }
  // Why the last call failed, for the log.
  const std::string& Error() const { return m_error; }

 private:
  Status ask(const std::string& request, std::vector<uint8_t>& answer);
  bool readAll(uint8_t* data, size_t size, std::chrono::steady_clock::time_point deadline);

  Options m_options;
  ChildProcess m_child;
  int m_pages = 0;
  std::string m_error;
  std::stop_token m_stop;
};

}  // namespace office
