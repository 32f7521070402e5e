// The room and server choice without windows: the rows the room and slave
// lists show, the checks of a room before the user may enter it, what each
// admission answer of the server does, the bandwidth choices of the
// network dialog and the numbers typed into its combos and the go-to-page
// box, the stopwatch's fields.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/protocol/LoginPhase.h"

namespace roomrules {

constexpr char kCaption[] = "提示";
constexpr char kNoRoomText[] = "请单击选择会议室";
constexpr const char* kFullText = LoginPhase::kRoomFullText;
constexpr char kLockedText[] = "会议室被锁定，请主席进行解锁";
constexpr char kWrongPasswordText[] = "会议室的密码不对";
constexpr char kNoServerText[] = "请单击选择服务器";
constexpr char kNoServerOnEnterText[] = "请单击选择DIZ服务器";
constexpr char kProbeFailedText[] = "连接服务器失败,请重新选择服务器";

// The three cells of a room row: the room's id (the number the server's
// management sheet, `DIZ --add-room` and the command-line login use), the
// name, the members online ("n", or "n/max" with a maximum).
std::array<std::string, 3> RoomRow(const RoomEntry& room);
// The three cells of a slave row: address, description, members.
std::array<std::string, 3> SlaveRow(const SlaveDizEntry& slave);

// Why the user may not enter `room` (nothing: he may go on): a room at its
// maximum, a locked room for the audience (chairControl 0).
std::optional<std::string> CheckRoom(const RoomEntry& room, int chairControl);
// Access modes "1" and "3" ask for the room password; "2" and "3" pass the
// waiting room (the server exempts the chairman).
bool AsksPassword(std::string_view accessMode);
bool UsesWaitingRoom(std::string_view accessMode);

enum class Admission {
  Enter,   // apply the room and end the dialog
  Refuse,  // show the text; the dialog stays
  Wait,    // send the waiting-room request and wait for the approval
};
struct AdmissionStep {
  Admission step;
  std::string text;  // Refuse only
};
AdmissionStep OnAdmission(AdmissionCode code);

// The network dialog's bandwidth choices in Kb/s.
std::vector<int> VideoBandwidthChoices();  // 40 to 90 by 10, 100 to 800 by 100
std::vector<int> FileBandwidthChoices();   // 40 to 90 by 10, 100 to 1000 by 100

// The stopwatch's three fields (hours, minutes, seconds), each "%d", or
// "0%d" below 10.
std::array<std::string, 3> StopwatchFields(int seconds);

// The number at the start of a typed text (decimal digits, leading blanks
// skipped), 0 when there is none; saturates instead of overflowing.
int LeadingNumber(std::string_view text);

}  // namespace roomrules
