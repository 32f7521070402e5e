#include "client/core/MemberListRules.h"

#include <algorithm>
#include <cmath>

namespace memberlist {

namespace {

int MulDiv(int a, int b, int c) { return static_cast<int>(std::lround(static_cast<double>(a) * b / c)); }

// The one-name sets of shared data (3) and screens (4).
void SwitchSingle(std::vector<UserListEntry>& rows, size_t row, int column, const ClickContext& ctx,
                  std::set<std::string>& held, ClickResult& out) {
  const std::string& name = rows[row].name;
  const bool on = rows[row].state[column] != 0;
  const Action::Kind subscribe = column == 3 ? Action::ShareSubscribe : Action::WatchScreen;
  const Action::Kind unsubscribe = column == 3 ? Action::ShareUnsubscribe : Action::StopWatchingScreen;
  auto off = [&](const std::string& who) {
    if (ctx.chairman) {
      out.actions.push_back({Action::RoomRecord, who, column, 0});
    } else {
      out.actions.push_back({Action::SwitchRecord, who, column, 0});
      out.actions.push_back({unsubscribe, who});
    }
  };
  if (!on) {
    held.erase(name);
    off(name);
    return;
  }
  if (!held.empty()) {
    const std::string previous = *held.begin();
    off(previous);
    held.erase(previous);
    if (column == 3) out.actions.push_back({Action::HidePageImage, previous});
    for (size_t i = 0; i < rows.size(); ++i)
      if (i != row && rows[i].state[column] != 0) {
        rows[i].state[column] = 0;
        out.redraw.push_back(i);
      }
  }
  held.insert(name);
  if (ctx.chairman) {
    out.actions.push_back({Action::RoomRecord, name, column, 1});
  } else {
    out.actions.push_back({Action::SwitchRecord, name, column, 1});
    out.actions.push_back({subscribe, name});
    if (column == 3 && name != ctx.ownName) out.actions.push_back({Action::HidePageImage, name});
  }
}

}  // namespace

ClickResult Click(std::vector<UserListEntry>& rows, size_t row, int column, const ClickContext& ctx,
                  Subscriptions& subs) {
  ClickResult out;
  // In chairman-control mode a member asks first, except for his own
  // microphone and camera while he holds the floor, which the server lets
  // him announce.
  const bool ownMediaOfTheFloor =
      ctx.speaking && row < rows.size() && rows[row].name == ctx.ownName && (column == 1 || column == 2);
  if (!ctx.chairman && ctx.conferenceMode == 1 && !ownMediaOfTheFloor) {
    out.refused = true;
    return out;
  }
  if (row >= rows.size() || column < 0 || column > 4) return out;
  UserListEntry& entry = rows[row];
  if (column == 2 && entry.state[5] == 0) return out;
  if (column == 1 && entry.state[6] == 0) return out;
  if (column == 0) return out;
  entry.state[column] = entry.state[column] != 0 ? 0 : 1;
  out.redraw.push_back(row);
  const std::string name = entry.name;
  const bool on = entry.state[column] != 0;
  const int v = on ? 1 : 0;

  // A member's own microphone and camera are announced to the room (6
  // naming the member), which the server passes on where the member may
  // open them; its answer, which reaches this client too, sets the cell,
  // so a refused switch leaves it off here as everywhere.
  if (!ctx.chairman && name == ctx.ownName && (column == 1 || column == 2)) {
    entry.state[column] = on ? 0 : 1;
    if (column == 2 && on) out.actions.push_back({Action::FindFreeVideoWindow, name});
    out.actions.push_back({Action::RoomRecord, name, column, v});
    if (column == 2 && on && !ctx.smallVideoOpen) out.actions.push_back({Action::ActivateVideoView, name});
    return out;
  }

  switch (column) {
    case 1:
      if (on)
        subs.audio.push_back(name);
      else
        std::erase(subs.audio, name);
      if (ctx.chairman) {
        out.actions.push_back({Action::RoomRecord, name, 1, v});
      } else {
        out.actions.push_back({Action::SwitchRecord, name, 1, v});
        out.actions.push_back({on ? Action::AudioSubscribe : Action::AudioUnsubscribe, name});
      }
      break;
    case 2: {
      const bool roomWide = ctx.chairman && ctx.autoVideoSync;
      if (on) {
        subs.video.insert(name);
        out.actions.push_back({Action::FindFreeVideoWindow, name});
        if (roomWide) {
          out.actions.push_back({Action::RoomRecord, name, 2, 1});
          out.actions.push_back({Action::AdvanceVideoCursor, name});
          if (!ctx.smallVideoOpen) out.actions.push_back({Action::ActivateVideoView, name});
        } else {
          out.actions.push_back(
              {ctx.splitSyncByChairman ? Action::OpenVideoInNextSplitPane : Action::OpenVideoInNextWindow,
               name});
          out.actions.push_back({Action::SwitchRecord, name, 2, 1});
          if (!ctx.smallVideoOpen) out.actions.push_back({Action::ActivateVideoView, name});
        }
      } else {
        subs.video.erase(name);
        if (roomWide) {
          out.actions.push_back({Action::RoomRecord, name, 2, 0});
        } else {
          out.actions.push_back({Action::CloseVideo, name});
          out.actions.push_back({Action::SwitchRecord, name, 2, 0});
          out.actions.push_back({Action::VideoUnsubscribe, name});
        }
      }
      break;
    }
    case 3:
      SwitchSingle(rows, row, 3, ctx, subs.share, out);
      break;
    case 4:
      SwitchSingle(rows, row, 4, ctx, subs.screen, out);
      break;
  }
  return out;
}

int CellImage(const UserListEntry& e, int column) {
  switch (column) {
    case 0:
      return e.state[0];
    case 1:
      return e.state[6] != 0 ? e.state[1] : kNoImage;
    case 2:
      return e.state[5] != 0 ? e.state[2] : kNoImage;
    case 3:
      return e.state[7] != 0 ? kNoImage : e.state[3];
    case 4:
      return e.state[4];
    default:
      return kNoImage;
  }
}

std::string NameCellText(const std::string& name) { return name + std::string(68, '.'); }

std::string PaneCaption(size_t names) { return "用户信息( 人数:" + std::to_string(names) + "人)"; }

int NameColumnWidth(int width, int height, int dpi) {
  if (dpi <= 0) dpi = 96;
  const float ratio = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
  const double f = ratio > 1.5f ? 1.0 : 1.77 / static_cast<double>(ratio);
  int w0 = static_cast<int>(width * 0.10416666666666667 * f);
  w0 = std::max(w0, MulDiv(200, dpi, 96));
  return w0 - MulDiv(80, dpi, 96);
}

int IconColumnWidth(int dpi) { return MulDiv(18, dpi > 0 ? dpi : 96, 96); }

}  // namespace memberlist
