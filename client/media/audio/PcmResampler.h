// Conversion of the computer's sound to the client's format: 16-bit
// interleaved samples at any rate and channel count to 16 kHz mono 16-bit,
// in steps of 10 ms of input over FFmpeg's resampler. Input of any length
// is taken whole: what does not fill a 10 ms step waits for the next call,
// so nothing is lost and nothing is copied past the input area, which is
// sized from the format.
//
// pcm_resample_init / pcm_resample_run use one program-wide resampler, set
// up again when a capture starts with another rate or channel count.
#pragma once

#include <cstdint>
#include <vector>

struct SwrContext;

class PcmResampler {
 public:
  PcmResampler();
  ~PcmResampler();
  PcmResampler(const PcmResampler&) = delete;
  PcmResampler& operator=(const PcmResampler&) = delete;

  // 0 on success, -1 on failure (any argument below 1, or the resampler
  // refused). `inLength` is kept for the callers' habit; the step is 10 ms.
  int Init(int inRate, int outRate, int inLength, int inChannels);
  // Converts every whole 10 ms step of the input held so far; the bytes
  // produced go to `out` (at most `outCapacity`), their count to `outLength`.
  int Run(const uint8_t* in, int inLength, uint8_t* out, int outCapacity, int* outLength);
  bool IsSetUp() const { return m_setUp; }
  int InRate() const { return m_inRate; }
  int InChannels() const { return m_inChannels; }
  // Bytes of one 10 ms input step.
  int StepBytes() const { return m_stepBytes; }

 private:
  void free();

  SwrContext* m_context = nullptr;
  int m_inRate = 0, m_outRate = 0, m_inChannels = 0;
  int m_chunkFrames = 0;  // input frames per step
  int m_stepBytes = 0;
  std::vector<uint8_t> m_inputArea;  // one step; what waits for the next call
  int m_held = 0;
  std::vector<int16_t> m_outPlane;
  bool m_setUp = false;
};

int pcm_resample_init(int inRate, int outRate, int inLength, int inChannels);
int pcm_resample_run(const uint8_t* in, int inLength, uint8_t* out, int outCapacity, int* outLength);
// The program-wide resampler behind the two functions.
PcmResampler& ProgramResampler();
