// A stand-in plug-in for the loader's tests: two exports, and one name the
// tests ask for that it does not have.
extern "C" __attribute__((visibility("default"))) int PluginFixture_Answer() { return 42; }
extern "C" __attribute__((visibility("default"))) int PluginFixture_Twice(int n) { return 2 * n; }
