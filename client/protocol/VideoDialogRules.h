// The rules of the chairman transfer, layout model, video selection and
// polling dialogs that need no window: the rows they list, the model a
// set of radio buttons names, and whether a press goes on, or is refused
// with which message, the dialog staying open or closing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace videodialogs {

// --- Chairman transfer (dialog 315) ----------------------------------------

struct MemberRow {
  std::string name;
  bool announced = false;  // state byte 7 set: not offered
};
// The user-list indexes shown, in list order: everybody but the user
// himself and the announced entries.
std::vector<size_t> TransferRows(const std::vector<MemberRow>& members, const std::string& own);
// "OK" with the chosen user-list index (nullopt: none).
enum class TransferStep { NoChoice, Self, Ask };
TransferStep CheckTransfer(std::optional<size_t> chosen, const std::vector<MemberRow>& members,
                           const std::string& own);
std::string TransferQuestion(const std::string& name);

// --- Layout models (dialog 243) -----------------------------------------------

struct ModelChoice {
  int model, radio, picture, bitmap;
  const char* label;
};
extern const std::array<ModelChoice, 15> kModelChoices;
// The form's three rows of models.
extern const std::array<std::array<int, 5>, 3> kModelRows;
// The model of the checked radio (the later in the table wins); 101 for none.
int ChosenModel(const std::function<bool(int radio)>& checked);

// --- Selection and polling (dialogs 282, 207, 314) ------------------------------

enum class Dialog { Selection, Polling, Quick };
struct Verdict {
  bool proceed = true;
  bool close = false;            // a refusal closes the dialog
  std::string message, caption;  // empty: no message
  bool operator==(const Verdict&) const = default;
};
constexpr int kMaxSelection = 25;
// "确定" of the selection dialog, "开始" of the quick one without polling.
Verdict CheckSelection(Dialog dialog, bool chairman, bool audienceMayPoll, size_t count);
// "开始" of a polling.
Verdict CheckPolling(Dialog dialog, int conferenceMode, bool chairman, bool audienceMayPoll, size_t count,
                     int perStep, bool skipFirstWindow);
// The synchronised audio and video marks of the quick dialog.
Verdict CheckMarks(bool chairman, int audioMarks, int videoMarks);
// A member's marks in the quick dialog's copy of the member list: whose
// audio and whose video the whole room follows.
struct SyncMark {
  std::string name;
  bool audio = false, video = false;
  bool operator==(const SyncMark&) const = default;
};

}  // namespace videodialogs
