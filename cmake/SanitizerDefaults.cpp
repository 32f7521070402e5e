// The sanitizer build's default options, linked into every target of that
// build (weak: libraries that take in others hold it more than once); a
// test's own ASAN_OPTIONS add to them.
//
// The quarantine that keeps freed memory from reuse, so that a use after free
// is seen, is a quarter of its default 256 MB: libcrypto allocates and frees
// three contexts per round of the password hash, and with the full quarantine
// one login took a second and a half, against a fiftieth of that without the
// sanitizer, so that the server's own bounds (a login's verdict, a stranger's
// deadline) ended what the tests were waiting for. 64 MB costs the logins
// about what no quarantine at all does.
extern "C" __attribute__((weak)) const char* __asan_default_options() { return "quarantine_size_mb=64"; }
