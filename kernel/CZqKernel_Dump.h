// Crash report of the program. Constructing one installs a handler for the
// fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) that writes a file
// named by the UTC time, "Y-M-D_h-m-s.dmp" without leading zeros, in the
// program's folder: the signal, the fault address, the registers, the raw
// frames of the stack and the module map. The handler itself makes only
// async-signal-safe calls; the frames are named with function, file and line
// by a helper process it starts (corelay-symbolize, beside this library)
// and, for a dump left without names, at the next start of the program.
// Then the callback runs and the signal is raised again with its default
// action, so the process ends as it would have.
#pragma once

#include <string>

class CZqKernel_Dump {
 public:
  using CallBack = void (*)();

  // Copies up to 255 bytes of the name, keeps the callback (may be null)
  // and installs the handler. Dumps in the folder that were left without
  // named frames are named now.
  CZqKernel_Dump(const char* appName, CallBack callback);

  // Folder of the dump files (default: the current folder at construction).
  // Call before a crash can happen, not from a signal handler.
  static void SetFolder(const char* folder);
  // Whether a crash writes a dump at all (default yes); without it the
  // handler only lets the signal take its default course.
  static void SetSaveDumps(bool save);
  // Program that names the frames of a fresh dump, run as `program dump`;
  // empty: none. Default: corelay-symbolize beside this library.
  static void SetSymbolizer(const char* path);
  // Gives the calling thread an alternate signal stack, so that a stack
  // overflow on it still produces a dump (the constructing thread has one).
  static bool PrepareThread();

  // Names the raw frames of a dump file (adds its [stack] section, file
  // replaced through a temporary). True when the file has named frames.
  static bool NameFrames(const std::string& dumpPath);
  // "Y-M-D_h-m-s.dmp" of a UTC time in seconds since 1970.
  static std::string FileNameFor(long long utcSeconds);

  static char m_pAppName[256];
  static CallBack m_pCallBack;

 private:
  static void NameLeftDumps(const std::string& folder);
};
