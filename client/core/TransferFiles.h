// The files that downloads write: a name from the wire must be a plain file
// name, the file lies only in the folder the local user chose, and only a
// file a transfer made (created or truncated) is ever deleted. The data goes
// to "name.part" beside it, which takes the name once complete: a partial
// file never stands under the complete name (a cancelled download leaves
// its ".part"). Any thread; one lock guards the set of files made.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include "sys/Mutex.h"

class TransferFiles {
 public:
  // How often an append tries to open its file.
  static constexpr int kOpenAttempts = 20;

  // `folder`/`name` for a plain name in a folder that is set; empty
  // otherwise.
  static std::string PathIn(const std::string& folder, const std::string& name);

  // The file a transfer to `path` writes until it is complete.
  static std::string PartialPath(const std::string& path);

  // Creates or truncates the file for a new transfer; false when it cannot.
  bool Start(const std::string& path);
  // Appends `data`; the file's new length, or nullopt when it could not be
  // opened or written (a partial file this transfer made is then deleted).
  // A file no transfer started is started here.
  std::optional<uint64_t> Append(const std::string& path, std::span<const uint8_t> data);
  // Deletes the file if a transfer made it; false otherwise.
  bool Discard(const std::string& path);
  // The file is complete: it takes its name and is the user's from now on;
  // false (and the partial file deleted) when it could not be renamed.
  bool Finish(const std::string& path);
  bool Made(const std::string& path) const;

 private:
  mutable sys::Mutex m_lock;
  std::set<std::string> m_made GUARDED_BY(m_lock);
};
