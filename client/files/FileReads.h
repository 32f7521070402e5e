// Reading a file being sent: `size` bytes at `offset`, whatever the kernel
// hands back per call. The upload and the peer-to-peer send share it.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace files {

// False on an error or a file that ends short of `offset + size`.
inline bool ReadAt(int fd, uint8_t* into, size_t size, uint64_t offset) {
  while (size > 0) {
    const ssize_t r = ::pread(fd, into, size, static_cast<off_t>(offset));
    if (r <= 0) return false;
    into += r;
    size -= static_cast<size_t>(r);
    offset += static_cast<uint64_t>(r);
  }
  return true;
}

}  // namespace files
