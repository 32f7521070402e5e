#include "client/core/FrameRateCap.h"

#include <algorithm>

FrameRateCap::FrameRateCap(int fps) : m_period(1.0 / std::max(1, fps)), m_tolerance(m_period / 2) {}

void FrameRateCap::Taken(double now) {
  // The due time runs on at the steady rate from where it was, unless the
  // taker fell behind by more than a period: then it starts again from now
  // (a long gap earns no burst).
  m_due = (m_started ? std::max(now, m_due) : now) + m_period;
  m_started = true;
}
