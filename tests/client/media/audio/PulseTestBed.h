// The sound server of the audio tests: the private PulseAudio that
// scripts/services starts (PULSE_SERVER), in which each test loads null
// sinks and remapped sources of its own under names no other test uses, so
// tests that run at once never hear each other; everything a bed loaded is
// unloaded when it goes. A second, private server with no devices at all
// serves the cases that need an empty server.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "audio/AudioInput.h"

namespace audiotest {

// True when the tests' server answers; else `why` says what to start.
bool ServerAvailable(std::string* why = nullptr);

// A test on the tests' server: skipped without one, but failed under CI,
// where scripts/test starts it.
class PulseTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

class PulseTestBed {
 public:
  PulseTestBed();
  ~PulseTestBed();
  PulseTestBed(const PulseTestBed&) = delete;
  PulseTestBed& operator=(const PulseTestBed&) = delete;

  // A null sink whose name and description are "<tag>_<unique>"; "" on failure.
  std::string NullSink(const std::string& tag, int rate = 16000, int channels = 1);
  // A source over `sink`'s monitor that lists as a microphone (monitors do
  // not); what is played into `sink` is what it records.
  std::string Microphone(const std::string& sink, const std::string& tag);
  // Speakers beside the microphone of `microphoneSink`: a sink whose sound
  // goes on into `microphoneSink` scaled by `gain` (0..1), in the server's
  // own rendering, with no buffer or clock in between that could move the
  // delay or hold it up (a loopback does both, the more so on a loaded
  // machine). The speakers' name, or "" on failure.
  std::string LeakingSpeakers(const std::string& microphoneSink, const std::string& tag, double gain);
  // Any module of the server with `arguments` ("module-... key=value ..."),
  // unloaded with the bed; its index or -1.
  int Load(const std::string& arguments) { return load(arguments); }
  // A name no other bed or test uses: "<tag>_<unique>".
  std::string UniqueName(const std::string& tag) {
    return tag + "_" + m_prefix + "_" + std::to_string(++m_count);
  }
  // The index of the last module loaded.
  int LastModule() const { return m_modules.empty() ? -1 : m_modules.back(); }
  bool Unload(int module);

 private:
  int load(const std::string& arguments);
  std::string m_prefix;
  std::vector<int> m_modules;
  int m_count = 0;
};

// A PulseAudio of its own with nothing but its socket; PULSE_SERVER for it.
// A bed under a ServerScope of its address loads devices into it.
class EmptyServer {
 public:
  EmptyServer() = default;
  ~EmptyServer();
  bool Start(std::string* why = nullptr);
  const std::string& Address() const { return m_address; }

 private:
  pid_t m_pid = -1;
  std::filesystem::path m_dir;
  std::string m_address;
};

// PULSE_SERVER set to `address` for this process and the programs it
// starts while the scope lives, then as it was: a test whose device numbers
// must hold (numbers are places in the server's list, which the tests
// beside it change) runs on a server of its own.
class ServerScope {
 public:
  explicit ServerScope(const std::string& address);
  ~ServerScope();
  ServerScope(const ServerScope&) = delete;
  ServerScope& operator=(const ServerScope&) = delete;

 private:
  bool m_had = false;
  std::string m_previous;
};

// What a source records from the moment of Start, as one stream of 16 kHz
// mono samples.
class Tape {
 public:
  bool Start(const std::string& source);
  size_t Size();
  // Stops the recording; everything recorded.
  std::vector<int16_t> Take();

 private:
  audio::AudioInput m_in;
  std::mutex m_lock;
  std::vector<int16_t> m_samples;  // guarded by m_lock
};

// Runs `command` through the shell; its standard output.
std::string Run(const std::string& command, int* status = nullptr);

}  // namespace audiotest
