// The one file of an accepted peer-to-peer offer, as its records arrive on
// the peer connection: the head (operation 42, state 0) with the length,
// then chunks (state 1) in order. Only the offered name is taken, and no
// more bytes than the head announced; anything else ends the transfer.
// The data goes to "name.part" in the chosen folder, which takes the name
// only when complete, and never in place of a file that is there: then it
// gets the first free name "name (1).ext", "name (2).ext", ... A transfer
// that ends early keeps what arrived as its ".part"; one that breaks the
// rules or fails to write leaves nothing. One thread (the peer thread)
// uses an object.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct FilePacket;

class PeerReceipt {
 public:
  enum class Step {
    More,  // taken, more to come
    Done,  // the file is complete under SavedPath
    Cut,   // refused: the connection is to be closed (Why says why)
  };
  // How many other names are tried for a file that is there.
  static constexpr int kFreeNames = 999;

  // `folder`: the folder chosen for this transfer; `offeredName`: the name
  // of the offer, as on the wire (GBK).
  PeerReceipt(std::string folder, std::string offeredName);
  ~PeerReceipt();  // an unfinished file stays as its ".part"
  PeerReceipt(const PeerReceipt&) = delete;
  PeerReceipt& operator=(const PeerReceipt&) = delete;

  // One record of the peer connection, `data` the bytes after its 472.
  Step Take(const FilePacket& record, std::span<const uint8_t> data);
  // Ends the transfer for a record that is no file record at all.
  Step Refuse(std::string why) { return cut(std::move(why)); }
  // The file's path once Done (UTF-8).
  const std::string& SavedPath() const { return m_saved; }
  // The offered name (UTF-8).
  std::string Name() const;
  const std::string& Why() const { return m_why; }

  // The n-th name tried for `name` (0: the name itself; "a.txt" gives
  // "a (1).txt", "a" gives "a (1)", ".x" style names are never plain).
  static std::string NumberedName(const std::string& name, int n);

 private:
  Step cut(std::string why);
  Step start(uint64_t length);
  Step finish();
  void discard();

  std::string m_folder;
  std::string m_offered;  // GBK
  std::string m_temp;     // the temporary file while one is open
  std::string m_saved;
  std::string m_why;
  int m_fd = -1;
  bool m_started = false;
  bool m_over = false;  // done or cut: nothing more is taken
  uint64_t m_length = 0;
  uint64_t m_written = 0;
};
