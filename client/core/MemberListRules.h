// The member list without windows: what a click on a cell does (the state
// bytes it flips, the name sets it keeps in step and the records and
// window steps the frame carries out, in order), the image each cell
// shows, the pane's caption and the column widths.
//
// State bytes of a row: 0 role mark (0 member, 1 chairman, 2 handset),
// 1 audio taken, 2 video shown, 3 shared document data taken, 4 screen
// watched, 5 camera available, 6 microphone available, 7 announced by the
// member-list change (no image in column 3). Column c switches byte c.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "client/core/MeetingState.h"

namespace memberlist {

constexpr int kNoImage = 3;

// The frame's name sets kept in step with bytes 1 to 4.
struct Subscriptions {
  std::vector<std::string> audio;  // a name may be held more than once
  std::set<std::string> video;
  std::set<std::string> share;   // at most one name
  std::set<std::string> screen;  // at most one name
};

struct ClickContext {
  bool chairman = false;
  int conferenceMode = 0;  // 1: chairman control
  bool autoVideoSync = true;
  bool splitSyncByChairman = false;
  bool smallVideoOpen = false;
  std::string ownName;
  bool speaking = false;  // this member holds the floor
};

struct Action {
  enum Kind {
    RoomRecord,      // the chairman's record to the room (medium, value)
    SwitchRecord,    // tells the member this client takes the medium or not
    AudioSubscribe,  // audio channel
    AudioUnsubscribe,
    VideoUnsubscribe,
    ShareSubscribe,  // screen channel, shared document data
    ShareUnsubscribe,
    WatchScreen,
    StopWatchingScreen,
    FindFreeVideoWindow,  // the video window cursor takes the first free window
    AdvanceVideoCursor,   // after a room-wide video record
    OpenVideoInNextWindow,
    OpenVideoInNextSplitPane,
    CloseVideo,
    ActivateVideoView,
    HidePageImage,  // the office view's page image goes, the canvas repaints
  };
  Kind kind;
  std::string name;
  int medium = 0;
  int value = 0;
  bool operator==(const Action&) const = default;
};

struct ClickResult {
  bool refused = false;  // chairman control: the box below, nothing else
  std::vector<Action> actions;
  std::vector<size_t> redraw;  // rows whose cell of the column changed
};

constexpr const char* kChairmanControlText = "现在是主席控制模式,请申请发言或者申请主席权限";

// A click on (row, column); rows and subscriptions change in place.
ClickResult Click(std::vector<UserListEntry>& rows, size_t row, int column, const ClickContext& context,
                  Subscriptions& subscriptions);

// The image index of a cell (kNoImage: none).
int CellImage(const UserListEntry& entry, int column);
// Column 0's text: the name with its dotted leader.
std::string NameCellText(const std::string& name);
// "用户信息( 人数:N人)".
std::string PaneCaption(size_t names);
// Column 0's width for a screen of width x height pixels at `dpi`.
int NameColumnWidth(int width, int height, int dpi);
int IconColumnWidth(int dpi);

}  // namespace memberlist
