// The six C exports of libEchobox.so over one process-wide EchoProcessor.
#include "audioproc/Echobox.h"

#include "audioproc/EchoProcessor.h"

namespace {

// Made on first use (thread-safe), released when the library unloads. When
// the module cannot be made the processor passes frames through unchanged.
echobox::EchoProcessor& Processor() {
  static echobox::EchoProcessor processor;
  return processor;
}

}  // namespace

extern "C" {

void Dll_Echo_capture(short* in, short* out) {
  if (!in || !out) return;
  Processor().Capture(in, out);
}

void Dll_Echo_playback(short* in) {
  if (!in) return;
  Processor().Playback(in);
}

void Dll_AEC_Set(int on) { Processor().SetEchoCancel(on != 0); }

void Dll_NS_Set(int on, unsigned int level) { Processor().SetNoiseSuppress(on != 0, level); }

void Dll_AGC2_Set(int on) { Processor().SetGainControl(on != 0); }

void Dll_AllSet(int aec, int ns, unsigned int level, int agc2) {
  Processor().SetAll(aec != 0, ns != 0, level, agc2 != 0);
}

}  // extern "C"
