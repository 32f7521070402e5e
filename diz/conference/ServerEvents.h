// What the server tells whoever runs it: a port that cannot be bound, a
// database that cannot be opened, a newer version, a second start. The
// server's window shows them (each posted to its window thread, so no lock
// of the server is held while a box is open); a headless run logs them.
// The calls come from the thread that found the event: StartServer's
// caller, the version thread, the single-instance listener.
#pragma once

#include <cstdint>
#include <string>

class ServerEvents {
 public:
  virtual ~ServerEvents() = default;
  // A listener's port is in use; `text` is the box's text (UTF-8).
  virtual void OnPortNotBound(uint16_t port, const std::string& text) = 0;
  // The database did not open, also after its one repair.
  virtual void OnDatabaseNotOpened() = 0;
  // The verified update list offers a newer version.
  virtual void OnNewVersion() = 0;
  // The program was started again in the same folder.
  virtual void OnSecondStart() = 0;
};
