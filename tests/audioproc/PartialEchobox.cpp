// A broken build of the audio plug-in for the loader's tests: it has only
// some of the six exports, so the loader must refuse it as a whole.
extern "C" __attribute__((visibility("default"))) void Dll_Echo_capture(short*, short* out) {
  for (int i = 0; i < 160; ++i) out[i] = 0;
}
extern "C" __attribute__((visibility("default"))) void Dll_AEC_Set(int) {}
