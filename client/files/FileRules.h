// The rules of the files a member sends and receives, without a window: the
// name that goes on the wire, the upload's chunk size, the recordings-mode
// check, the text of a size, the receivers of a sent file and the system
// message that names them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct FileReceiversPacket;

namespace files {

// Names on the wire are GBK and shorter than this many bytes.
constexpr size_t kNameLimit = 100;
// A receiver's name fits a 30-byte slot with its terminator.
constexpr size_t kReceiverNameLimit = 30;
constexpr size_t kMaxReceivers = 30;
// Upload chunks: the file bandwidth (kbit/s) times 125 bytes, held within
// these bounds so that a bandwidth of 0 cannot stall an upload.
constexpr size_t kMinChunkBytes = 1'000;
constexpr size_t kMaxChunkBytes = 1'000'000;

enum class NameVerdict {
  Ok,
  NotPlain,        // a separator, "..", a leading dot or nothing at all
  NotConvertible,  // a character GBK has no form for
  TooLong,         // 100 GBK bytes or more
};

struct WireName {
  NameVerdict verdict = NameVerdict::NotPlain;
  std::string gbk;   // the name on the wire when Ok
  std::string utf8;  // the base name as shown
};

// The base name of a local path (after its last '/') as it goes on the
// wire.
WireName WireNameOf(const std::string& pathUtf8);
// The text a refusal shows ("" for Ok).
std::string RefusalText(NameVerdict verdict);

size_t UploadChunkBytes(int64_t fileBandwidthKbit);

// Recordings mode takes only names whose text after the last "." is exactly
// "mp4" (a name without "." is all extension).
bool IsRecordingName(const std::string& name);

// "12.35MB" above 999,999 bytes, else "1.23KB".
std::string SizeText(uint64_t size);

// The receivers offered in the receivers dialog: the online names first
// (when `online`), then the user table's (when `table`), each once, never
// empty and never the own name.
std::vector<std::string> ReceiverCandidates(const std::vector<std::string>& onlineNames,
                                            const std::vector<std::string>& tableNames,
                                            const std::string& ownName, bool online, bool table);

struct ReceiverChoice {
  std::vector<std::string> names;  // ticked names that fit a slot, in order
  std::string refusal;             // "" when they may be sent
};
// Leaves out empty names and those of 30 GBK bytes or more; refuses none
// and more than 30.
ReceiverChoice ChooseReceivers(const std::vector<std::string>& ticked);

// The distribution record of `file` (UTF-8) in `room` (UTF-8) to `names`.
FileReceiversPacket MakeReceiversPacket(const std::string& file, const std::string& room,
                                        const std::vector<std::string>& names);

// "a.txt文件已经发送给 甲、乙和丙".
std::string SentMessage(const std::string& file, const std::vector<std::string>& names);

// The folder's file of that name while it downloads or arrives: it takes
// the name only when complete.
std::string PartialName(const std::string& name);

}  // namespace files
