#include "client/core/TransferFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/util/UtilityFunctions.h"

std::string TransferFiles::PathIn(const std::string& folder, const std::string& name) {
  if (folder.empty() || !IsPlainFileName(name)) return {};
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string TransferFiles::PartialPath(const std::string& path) { return path + ".part"; }

bool TransferFiles::Start(const std::string& path) {
  if (path.empty()) return false;
  // Never through a symbolic link the folder may hold under that name.
  const int fd =
      ::open(PartialPath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  ::close(fd);
  sys::MutexLock guard(m_lock);
  m_made.insert(path);
  return true;
}

std::optional<uint64_t> TransferFiles::Append(const std::string& path, std::span<const uint8_t> data) {
  if (path.empty()) return std::nullopt;
  if (!Made(path) && !Start(path)) return std::nullopt;
  int fd = -1;
  for (int attempt = 0; attempt < kOpenAttempts && fd < 0; ++attempt)
    fd = ::open(PartialPath(path).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    Discard(path);
    return std::nullopt;
  }
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  struct stat st {};
  const bool ok = done == data.size() && ::fstat(fd, &st) == 0;
  ::close(fd);
  if (!ok) {
    Discard(path);
    return std::nullopt;
  }
  return static_cast<uint64_t>(st.st_size);
}

bool TransferFiles::Discard(const std::string& path) {
  {
    sys::MutexLock guard(m_lock);
    if (m_made.erase(path) == 0) return false;
  }
  ::unlink(PartialPath(path).c_str());
  return true;
}

bool TransferFiles::Finish(const std::string& path) {
  {
    sys::MutexLock guard(m_lock);
    if (m_made.erase(path) == 0) return false;
  }
  if (::rename(PartialPath(path).c_str(), path.c_str()) == 0) return true;
  ::unlink(PartialPath(path).c_str());
  return false;
}

bool TransferFiles::Made(const std::string& path) const {
  sys::MutexLock guard(m_lock);
  return m_made.count(path) != 0;
}
