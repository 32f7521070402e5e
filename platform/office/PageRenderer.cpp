#include "office/PageRenderer.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "office/PagesProtocol.h"

namespace office {

namespace {

bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

PageRenderer::Status statusOf(const std::string& word) {
  if (word == pages::kLocked) return PageRenderer::Status::Locked;
  if (word == pages::kNoPages) return PageRenderer::Status::NoPages;
  if (word == pages::kCannotOpen) return PageRenderer::Status::CannotOpen;
  return PageRenderer::Status::Failed;
}

}  // namespace

PageRenderer::Status PageRenderer::Open(const std::string& pdf) {
  Close();
  // A broken pipe is the renderer's end, told by write's result.
  ::signal(SIGPIPE, SIG_IGN);
  if (!m_child.Start({m_options.program, pdf}, m_options.limits, true, m_error)) return Status::Failed;
  std::vector<uint8_t> answer;
  const Status s = ask("info", answer);
  if (s != Status::Ok) {
    Close();
    return s;
  }
  const std::string text(answer.begin(), answer.end());
  m_pages = std::atoi(text.c_str());
  if (m_pages <= 0) {
    Close();
    return Status::NoPages;
  }
  return Status::Ok;
}

PageRenderer::Status PageRenderer::PageSize(int page, double& widthPt, double& heightPt) {
  std::vector<uint8_t> answer;
  const Status s = ask("size " + std::to_string(page), answer);
  if (s != Status::Ok) return s;
  const std::string text(answer.begin(), answer.end());
  char* end = nullptr;
  widthPt = std::strtod(text.c_str(), &end);
  heightPt = std::strtod(end, nullptr);
  return Status::Ok;
}

PageRenderer::Status PageRenderer::RenderPage(int page, int dpi, std::vector<uint8_t>& jpeg) {
  jpeg.clear();
  if (page < 1 || page > m_pages) {
    m_error = "no page " + std::to_string(page);
    return Status::Failed;
  }
  return ask("render " + std::to_string(page) + " " + std::to_string(dpi), jpeg);
}

void PageRenderer::Close() {
  if (m_child.Running()) {
    // Asked to end by its input's end; killed when it does not at once.
    m_child.CloseIn();
    if (!m_child.Wait(std::chrono::milliseconds(500))) m_child.Kill();
  }
  m_pages = 0;
}

PageRenderer::Status PageRenderer::ask(const std::string& request, std::vector<uint8_t>& answer) {
  answer.clear();
  if (!m_child.Running()) {
    m_error = "no renderer";
    return Status::Failed;
  }
  const auto deadline = std::chrono::steady_clock::now() + m_options.timeout;
  uint8_t head[5];
  if (!writeAll(m_child.In(), request + "\n") || !readAll(head, sizeof head, deadline)) {
    const bool late = std::chrono::steady_clock::now() >= deadline;
    m_child.Kill();
    m_pages = 0;
    if (late) {
      m_error = "the renderer did not answer in time";
      return Status::TimedOut;
    }
    m_error = "the renderer ended";
    return Status::Failed;
  }
  uint32_t length = 0;
  std::memcpy(&length, head + 1, 4);
  if ((head[0] != pages::kOk && head[0] != pages::kError) || length > pages::kMaxAnswer) {
    m_child.Kill();
    m_pages = 0;
    m_error = "the renderer spoke out of turn";
    return Status::Failed;
  }
  answer.resize(length);
  if (length > 0 && !readAll(answer.data(), length, deadline)) {
    const bool late = std::chrono::steady_clock::now() >= deadline;
    m_child.Kill();
    m_pages = 0;
    answer.clear();
    m_error = late ? "the renderer did not answer in time" : "the renderer ended";
    return late ? Status::TimedOut : Status::Failed;
  }
  if (head[0] == pages::kError) {
    m_error = std::string(answer.begin(), answer.end());
    answer.clear();
    return statusOf(m_error);
  }
  return Status::Ok;
}

bool PageRenderer::readAll(uint8_t* data, size_t size, std::chrono::steady_clock::time_point deadline) {
  size_t done = 0;
  while (done < size) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline || m_stop.stop_requested()) return false;
    // Rounded up: the caller tells a time-out by the deadline having passed.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    pollfd p{m_child.Out(), POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 100)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    const ssize_t n = ::read(m_child.Out(), data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace office
