// The rules of the client's start-up without a window: which login path a
// command line asks for, the six positional arguments, the room the
// settings name for an automatic room choice, and the media profiles of a
// room's network class (the automatic room choice's table and the
// command-line login's table differ, and each applies only where stated).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "client/protocol/LoginPhase.h"

class CClientSettings;

enum class LoginMode { Interactive, Automatic, LaunchString };

// The arguments after the program's name, without "--home DIR" and
// "--home=DIR" (the program folder's option).
std::vector<std::string> PositionalArguments(int argc, const char* const* argv);
// The text after the program name as one line (the launch-string parser's input).
std::string CommandLineText(const std::vector<std::string>& arguments);
// None: the login dialog; a "?" anywhere: a launch string, then the
// dialog; anything else: the automatic login.
LoginMode ChooseLoginMode(const std::vector<std::string>& arguments);

// The six values of the automatic login, in the command line's order;
// missing ones are empty. The role and the room are numbers as the C
// library reads them ("" and "x" give 0).
struct LoginParameters {
  std::string server, userName, password;
  int role = 0;
  int room = 0;
  std::string roomPassword;
};
LoginParameters LoginParametersFrom(const std::vector<std::string>& arguments);

// What a network class sets besides the class itself, the bit rate and the
// file bandwidth; an empty optional leaves the setting as it is.
struct MediaProfile {
  int limitVideoBandwidth = 0;
  std::optional<int> fps;
  int audioBufferSize = 0;
  std::optional<int> audioQuality;
  std::optional<int> audioEncodeMode;
  bool operator==(const MediaProfile&) const = default;
};
// The automatic room choice's table (classes 0 to 9; others: none).
std::optional<MediaProfile> AutoRoomProfile(int networkClass);
// The command-line login's table (classes 0 to 9; others: none).
std::optional<MediaProfile> CommandLineClassProfile(int networkClass);

// The room dialog's table (classes 0 to 9; others: none).
std::optional<MediaProfile> RoomDialogProfile(int networkClass);
// The network dialog's table (classes 0 to 4; anything else, and no
// choice, as class 0).
MediaProfile NetworkChoiceProfile(int networkClass);

// The automatic room choice: the last listed room whose id is `room`.
std::optional<RoomEntry> MatchAutoRoom(const std::vector<RoomEntry>& rooms, int room);
// Applies the automatic room choice's profile of `room` (nothing for a
// class without a row): the class, the bit rate when the video codec is
// "H264", the file bandwidth, then the table's values.
void ApplyAutoRoomProfile(CClientSettings& settings, const RoomEntry& room);
// Applies the command-line login's profile of `room` (nothing above 9):
// the class, the bit rate, the file bandwidth, then the table's values.
void ApplyCommandLineClass(CClientSettings& settings, const RoomEntry& room);
// Applies the room dialog's profile of `room` as the automatic choice does,
// with the room dialog's table.
void ApplyRoomDialogProfile(CClientSettings& settings, const RoomEntry& room);
// Stores the network dialog's choice: the class, its profile, the video
// bit rate and the file bandwidth (Kb/s).
void ApplyNetworkChoice(CClientSettings& settings, int networkClass, int videoBps, int fileBandwidth);
