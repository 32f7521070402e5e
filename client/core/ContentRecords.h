// The records of the instant notice (86) and of the own note (97 request,
// 98 save), built in one place for the senders and their tests. Texts are
// UTF-8 here and code page 936 on the wire.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "client/core/MeetingState.h"
#include "common/records/ControlTypes.h"

namespace contentrecords {

// The notice text travels in at most this many bytes (a 50,000-byte record).
constexpr size_t kNoticeTextBytes = 49'904;
// A note record must fit the control connection's reassembly buffer.
constexpr size_t kMaxNoteRecord = 199'999;

// The notice to `target` (empty: the whole room); a longer text is cut on a
// character boundary.
std::vector<uint8_t> InstantNoticeRecord(const InstantNotice& notice, std::string_view target);

// The note document of `user` in `room` behind byte 76 with its NUL, name A
// the user cut to 29 bytes; empty when it would be larger than
// kMaxNoteRecord.
std::vector<uint8_t> NoteRecord(ControlType type, int room, std::string_view user, std::string_view content);

}  // namespace contentrecords
