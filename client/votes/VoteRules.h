// The vote dialogs' rules without windows: the texts shown for a vote's
// fields, the option labels, the checks of a vote being saved and of a
// ballot being cast (each failing one's message, in their order), the
// documents they send and the result's share and voters.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/xmldocs/CVoteDoc.h"

namespace votes {

// Byte limits (code page 936) of the content and of an option.
constexpr size_t kMaxContentBytes = 199;
constexpr size_t kMaxOptionBytes = 99;
// Labels are one printable character each: "A" (65) to "~" (126).
constexpr char kFirstLabel = 'A';
constexpr int kMaxOptions = '~' - 'A' + 1;
// A request with its 76-byte header and NUL fits the control buffer.
constexpr size_t kMaxRequestBytes = 200'000;

const char* StatusText(const std::string& status);    // "投票状态"
const char* SignedText(const std::string& isSinged);  // "投票类型"
const char* MultiText(const std::string& isMulti);    // "选择类型"
// Publishable: "-1" and "0"; the button then reads "发布", else "结束".
bool Unpublished(const std::string& status);

// The label of row `row` (from 0).
std::string LabelOf(int row);
// Why "+" adds no row when `rows` are there, or nullopt.
std::optional<std::string> AddOptionRefusal(int rows);

// The save's checks in order: the message of the first that fails, or
// nullopt. `content` and `options` are UTF-8.
std::optional<std::string> CheckVote(const std::string& content, const std::vector<std::string>& options);

// The vote as the editing dialog sends it: a new one (`editing` null) with
// "-1" ids, or the edited one with its id and status and its id as each
// option's vote id. Code page 936.
std::string VoteDocument(const VoteInfo* editing, const std::string& content, bool multi, bool named,
                         int room, const std::vector<std::string>& options);
// The vote with a new status (publish "1", end "2"), its options sent anew.
std::string StatusDocument(const VoteInfo& vote, const std::string& status);

// The cast's checks in order: status "2", nothing ticked, two ticks on a
// single-choice vote; the message (and whether it has the application's
// title rather than "提示"), or nullopt.
struct Refusal {
  std::string text;
  bool applicationTitle = false;
};
std::optional<Refusal> CheckBallot(const VoteInfo& vote, const std::vector<bool>& ticked);
std::string BallotDocument(const VoteInfo& vote, int room, const std::string& user,
                           const std::vector<bool>& ticked);

// The share of an option: its voters over all voters as "%f" of a
// single-precision quotient; "0.00" with no voter at all.
std::string ShareText(size_t voters, size_t allVoters);
// "无记名投票" for an anonymous vote, else each name followed by ",".
std::string VotersText(const VoteResult& result, const VoteOptionResult& option);

}  // namespace votes
