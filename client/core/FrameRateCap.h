// The video send thread's rate cap: at most `fps` pictures a second on
// average, and never two closer together than half a period. The next
// picture is due one period after the last one was due, not after it came,
// so a late picture is made up by the next: a camera at the cap with some
// jitter has every picture taken, and a faster camera is held to the cap.
// Times are seconds of any monotonic clock; one thread uses it.
#pragma once

class FrameRateCap {
 public:
  explicit FrameRateCap(int fps);

  // The earliest time at which the next picture may be sent.
  double Earliest() const { return m_due - m_tolerance; }
  // Whether a picture may go out at `now`.
  bool Allows(double now) const { return now >= Earliest(); }
  // A picture was taken at `now` (sent, or dropped for a busy link).
  void Taken(double now);
  double Period() const { return m_period; }

 private:
  double m_period;
  double m_tolerance;
  double m_due = 0;  // when the next picture is due at the steady rate
  bool m_started = false;
};
