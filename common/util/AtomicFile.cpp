#include "common/util/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>

namespace atomicfile {
namespace {

struct FdCloser {
  void operator()(int* fd) const {
    if (*fd >= 0) ::close(*fd);
    delete fd;
  }
};
using Fd = std::unique_ptr<int, FdCloser>;

Fd makeFd(int fd) { return Fd(new int(fd)); }

// The file a write must replace: the target of a symbolic link, so that the
// link itself survives the rename.
std::string realTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : path;
}

int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

}  // namespace

int ReadWhole(const std::string& path, std::string& bytes, std::size_t maxBytes) {
  bytes.clear();
  Fd fd = makeFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (*fd < 0) return errno;
  struct stat st {};
  if (::fstat(*fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return ENOENT;
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) return EFBIG;
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(*fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      bytes.clear();
      return err;
    }
    if (n == 0) break;  // the file shrank while being read
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return 0;
}

int Replace(const std::string& path, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  const std::string target = realTarget(path);
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);

  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;

  // A name of our own in the same folder, so that the rename stays on one
  // file system; O_EXCL makes a clash with another writer fail, not mix.
  std::string temp;
  Fd fd = makeFd(-1);
  for (int attempt = 0; attempt < 100 && *fd < 0; ++attempt) {
    temp = folder + "." + name + ".tmp" + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1));
    *fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (*fd < 0 && errno != EEXIST) return errno;
  }
  if (*fd < 0) return EEXIST;

  int err = writeAll(*fd, bytes);
  if (err == 0 && exists && ::fchmod(*fd, old.st_mode & 07777) != 0) err = errno;
  if (err == 0 && ::fdatasync(*fd) != 0) err = errno;
  if (err == 0) {
    int fdValue = *fd;
    *fd = -1;
    if (::close(fdValue) != 0) err = errno;
  }
  if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(temp.c_str());
  return err;
}

}  // namespace atomicfile
