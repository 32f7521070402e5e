// A pseudo-terminal pair standing in for a serial line: the test holds the
// master, the code under test opens the slave by its name.
#pragma once

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct PseudoTerminal {
  using Bytes = std::vector<uint8_t>;
  int master = -1;
  std::string slave;

  PseudoTerminal() {
    int slaveFd = -1;
    char name[128] = {};
    if (::openpty(&master, &slaveFd, name, nullptr, nullptr) == 0) {
      slave = name;
      ::close(slaveFd);  // the code under test opens its own
    }
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal() {
    if (master >= 0) ::close(master);
  }

  // `count` bytes within `deadline`, or fewer when they do not come.
  Bytes Read(size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(10)) const {
    Bytes got;
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (got.size() < count) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      uint8_t buffer[4096];
      const ssize_t n = ::read(master, buffer, std::min(sizeof buffer, count - got.size()));
      if (n <= 0) break;
      got.insert(got.end(), buffer, buffer + n);
    }
    return got;
  }
  // Everything before the first `marker` byte (which is consumed);
  // `found` false when it did not come within `deadline`.
  Bytes ReadUntil(uint8_t marker, bool& found,
                  std::chrono::milliseconds deadline = std::chrono::seconds(10)) const {
    Bytes got;
    found = false;
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!found) {
      const Bytes one = Read(
          1, std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
      if (one.empty()) break;
      if (one[0] == marker)
        found = true;
      else
        got.push_back(one[0]);
    }
    return got;
  }
  bool Write(const Bytes& bytes) const {
    return ::write(master, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  }
};

}  // namespace testsupport
