// What a live stream holds ahead of what it plays (the bytes a ring keeps
// beyond the block read, the time until a block handed on is heard) only
// grows on its own: a late block lets the ones after it find more ahead.
// This watches that amount at each block and tells when to drop some:
// once every one of `looks` looks in a row found more than `above`, the
// least of them is what was held all along; it is given back to be dropped
// at the first block after that the owner finds quiet, or, after four
// times as many looks, at the next one whatever it holds.
#pragma once

#include <algorithm>
#include <cstdint>

namespace audio {

class SteadyExcess {
 public:
  explicit SteadyExcess(int looks) : m_looks(looks) {}

  // One look at `ahead`. `quiet(least)` says whether the owner may drop
  // now; asked only when a drop is due. The least found ahead when the
  // owner is to drop now, else 0.
  template <class Quiet>
  int64_t Look(int64_t ahead, int64_t above, Quiet quiet) {
    if (ahead <= above) {
      m_count = 0;
      return 0;
    }
    m_least = m_count == 0 ? ahead : std::min(m_least, ahead);
    if (++m_count < m_looks) return 0;
    if (m_count < 4 * m_looks && !quiet(m_least)) return 0;
    m_count = 0;
    return m_least;
  }
  void Reset() { m_count = 0; }

 private:
  const int m_looks;
  int m_count = 0;
  int64_t m_least = 0;
};

}  // namespace audio
