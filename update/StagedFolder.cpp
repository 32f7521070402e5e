#include "update/StagedFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

std::string errorText(const std::string& what, int e) { return what + " (" + std::strerror(e) + ")"; }

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The names in a directory but "." and "..".
int entriesOf(int dirFd, std::vector<std::string>* names) {
  const int fd = ::dup(dirFd);
  if (fd < 0) return errno;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    const int e = errno;
    ::close(fd);
    return e;
  }
  ::rewinddir(dir);
  while (dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names->emplace_back(e->d_name);
  }
  ::closedir(dir);  // closes the duplicate
  return 0;
}

// Removes `name` in `dirFd` and everything below it, never following a
// symbolic link. ENOENT counts as done.
int removeTree(int dirFd, const std::string& name) {
  struct stat st {};
  if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(dirFd, name.c_str(), 0) == 0 || errno == ENOENT ? 0 : errno;
  const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  // A folder copied without write permission must still be emptied.
  ::fchmod(fd, (st.st_mode & 07777) | S_IRWXU);
  std::vector<std::string> names;
  int rc = entriesOf(fd, &names);
  for (const std::string& n : names)
    if (const int e = removeTree(fd, n); e && !rc) rc = e;
  ::close(fd);
  if (rc) return rc;
  return ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT ? 0 : errno;
}

int copyFile(int srcDir, int dstDir, const char* name, mode_t mode) {
  const int in = ::openat(srcDir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return errno;
  const int out = ::openat(dstDir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    const int e = errno;
    ::close(in);
    return e;
  }
  int rc = 0;
  char buf[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      rc = errno;
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        rc = errno;
        break;
      }
      done += w;
    }
    if (rc) break;
  }
  if (!rc && ::fchmod(out, mode & 07777) != 0) rc = errno;
  ::close(in);
  if (::close(out) != 0 && !rc) rc = errno;
  return rc;
}

// Copies the tree below srcDir into dstDir: directories anew, regular files
// as hard links (copies where a link is refused), symbolic links as links.
// Other kinds of entry (sockets, pipes, devices) have no place in a
// program folder and are left out.
int copyTree(int srcDir, int dstDir) {
  std::vector<std::string> names;
  if (const int rc = entriesOf(srcDir, &names)) return rc;
  for (const std::string& entry : names) {
    const char* name = entry.c_str();
    struct stat st {};
    if (::fstatat(srcDir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (S_ISDIR(st.st_mode)) {
      if (::mkdirat(dstDir, name, 0700) != 0) return errno;
      const int s = ::openat(srcDir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      const int d = ::openat(dstDir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      int rc = s < 0 || d < 0 ? errno : copyTree(s, d);
      if (!rc && ::fchmod(d, st.st_mode & 07777) != 0) rc = errno;
      if (s >= 0) ::close(s);
      if (d >= 0) ::close(d);
      if (rc) return rc;
    } else if (S_ISREG(st.st_mode)) {
      if (::linkat(srcDir, name, dstDir, name, 0) != 0) {
        if (errno != EXDEV && errno != EPERM && errno != EMLINK && errno != EACCES) return errno;
        if (const int rc = copyFile(srcDir, dstDir, name, st.st_mode)) return rc;
      }
    } else if (S_ISLNK(st.st_mode)) {
      std::vector<char> target(static_cast<size_t>(st.st_size) + 2);
      const ssize_t n = ::readlinkat(srcDir, name, target.data(), target.size());
      if (n < 0) return errno;
      if (static_cast<size_t>(n) >= target.size()) return ENAMETOOLONG;
      target[static_cast<size_t>(n)] = '\0';
      if (::symlinkat(target.data(), dstDir, name) != 0) return errno;
    }
  }
  return 0;
}

bool isElf(int fd) {
  unsigned char magic[4] = {};
  return ::pread(fd, magic, sizeof magic, 0) == 4 && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' &&
         magic[3] == 'F';
}

}  // namespace

StagedFolder::StagedFolder(std::string folder) : m_folder(std::move(folder)) {
  while (m_folder.size() > 1 && m_folder.back() == '/') m_folder.pop_back();
  const size_t slash = m_folder.rfind('/');
  m_parent = slash == 0 ? "/" : m_folder.substr(0, slash);
  m_name = m_folder.substr(slash + 1);
  m_stagingName = "." + m_name + ".staging";
  m_downloadsName = "." + m_name + ".downloads";
}

StagedFolder::~StagedFolder() {
  closeFd(m_stagingFd);
  closeFd(m_downloadsFd);
  closeFd(m_parentFd);  // releases the lock
}

bool StagedFolder::Open(std::string* error) {
  if (m_parentFd >= 0) return true;
  if (m_name.empty() || m_folder.front() != '/') {
    *error = m_folder + ": 不是程序文件夹";
    return false;
  }
  m_parentFd = ::open(m_parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (m_parentFd < 0) {
    *error = errorText(m_parent + ": 无法打开程序所在的文件夹", errno);
    return false;
  }
  if (::flock(m_parentFd, LOCK_EX | LOCK_NB) != 0) {
    *error = errno == EWOULDBLOCK ? "另一个升级程序正在运行" : errorText(m_parent + ": 无法加锁", errno);
    closeFd(m_parentFd);
    return false;
  }
  return removeLeftovers(error);
}

bool StagedFolder::removeLeftovers(std::string* error) {
  for (const std::string& name : {m_stagingName, m_downloadsName}) {
    if (const int rc = removeTree(m_parentFd, name)) {
      *error = errorText(m_parent + "/" + name + ": 无法删除上次升级留下的文件夹", rc);
      return false;
    }
  }
  return true;
}

bool StagedFolder::Prepare(std::string* error) {
  if (m_parentFd < 0 && !Open(error)) return false;
  closeFd(m_stagingFd);
  closeFd(m_downloadsFd);
  if (!removeLeftovers(error)) return false;
  struct stat st {};
  const int src = ::openat(m_parentFd, m_name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (src < 0 || ::fstat(src, &st) != 0) {
    *error = errorText(m_folder + ": 无法读取程序文件夹", errno);
    if (src >= 0) ::close(src);
    return false;
  }
  auto fail = [&](const std::string& what, int e) {
    ::close(src);
    *error = errorText(what, e);
    Abandon();
    return false;
  };
  if (::mkdirat(m_parentFd, m_downloadsName.c_str(), 0700) != 0 ||
      ::mkdirat(m_parentFd, m_stagingName.c_str(), 0700) != 0)
    return fail(m_parent + ": 无法写入程序所在的文件夹", errno);
  m_downloadsFd =
      ::openat(m_parentFd, m_downloadsName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  m_stagingFd = ::openat(m_parentFd, m_stagingName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (m_downloadsFd < 0 || m_stagingFd < 0) return fail(m_parent + ": 无法写入程序所在的文件夹", errno);
  if (const int rc = copyTree(src, m_stagingFd)) return fail(StagingPath() + ": 无法复制程序文件夹", rc);
  // The folder's own mode is set at the exchange: until then files are
  // renamed into it, which a read-only folder would refuse.
  m_folderMode = st.st_mode & 07777;
  ::close(src);
  return true;
}

int StagedFolder::CreateDownload(const std::string& name, std::string* error) {
  const std::string file = name + ".upg";
  ::unlinkat(m_downloadsFd, file.c_str(), 0);
  const int fd =
      ::openat(m_downloadsFd, file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) *error = errorText("写文件" + DownloadsPath() + "/" + file + "错误！", errno);
  return fd;
}

bool StagedFolder::Commit(const std::string& name, int fd, std::string* error) {
  const std::string file = name + ".upg";
  struct stat old {};
  const bool exists = ::fstatat(m_stagingFd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  const bool missing = !exists && errno == ENOENT;
  mode_t mode;
  if (exists && S_ISREG(old.st_mode)) {
    mode = old.st_mode & 07777;
  } else if (missing || (exists && S_ISLNK(old.st_mode))) {
    mode = isElf(fd) ? 0755 : 0644;
  } else {
    ::close(fd);
    *error = m_folder + "/" + name + ": 不是文件, 不能替换";
    return false;
  }
  int rc = 0;
  if (::fsync(fd) != 0 || ::fchmod(fd, mode) != 0) rc = errno;
  if (::close(fd) != 0 && !rc) rc = errno;
  if (!rc && ::renameat(m_downloadsFd, file.c_str(), m_stagingFd, name.c_str()) != 0) rc = errno;
  if (rc) {
    *error = errorText(m_folder + "/" + name + ": 无法放入新文件", rc);
    return false;
  }
  return true;
}

bool StagedFolder::Exchange(std::string* error) {
  if (::fchmod(m_stagingFd, m_folderMode) != 0) {
    *error = errorText(StagingPath() + ": 无法设置权限", errno);
    return false;
  }
  ::fsync(m_stagingFd);
  if (::renameat2(m_parentFd, m_stagingName.c_str(), m_parentFd, m_name.c_str(), RENAME_EXCHANGE) != 0) {
    *error = errorText(m_folder + ": 系统拒绝替换程序文件夹", errno);
    return false;
  }
  m_exchanged = true;
  ::fsync(m_parentFd);
  return true;
}

bool StagedFolder::Finish(std::string* error) {
  closeFd(m_stagingFd);
  closeFd(m_downloadsFd);
  const bool ok = removeLeftovers(error);
  m_exchanged = false;
  return ok;
}

void StagedFolder::Abandon() {
  if (m_exchanged) return;  // the staging path holds the old tree: Finish removes it
  closeFd(m_stagingFd);
  closeFd(m_downloadsFd);
  if (m_parentFd < 0) return;
  removeTree(m_parentFd, m_stagingName);
  removeTree(m_parentFd, m_downloadsName);
}
