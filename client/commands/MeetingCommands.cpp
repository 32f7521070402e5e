#include "client/commands/MeetingCommands.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "client/core/WindowEffects.h"

namespace meetingcommands {

std::optional<std::string> PlayerBusyText(Player player, OpenPlayers open) {
  switch (player) {
    case Player::Movie:
      if (open.music) return "背景MP3正在播放，请关闭后再打开";
      if (open.playback) return "录像回放已经打开，请先关闭";
      return std::nullopt;
    case Player::Music:
      if (open.movie) return "远程流媒体正在播放，请关闭后再打开";
      if (open.playback) return "录像回放正在播放，请关闭后再打开";
      return std::nullopt;
    case Player::Playback:
      if (open.playback) return std::nullopt;
      if (open.movie) return "远程流媒体正在播放，请关闭后再打开";
      if (open.music) return "背景mp3正在播放，请关闭后再打开";
      return std::nullopt;
  }
  return std::nullopt;
}

namespace {
constexpr char kRoomForbidsRecording[] = "会议室已经设置不能进行录像";
}

std::optional<Refusal> StartScreenRecordingRefusal(const RecordingFacts& f) {
  if (!f.chairman && !f.roomAllowsRecording) return Refusal{kRoomForbidsRecording};
  if (f.localRecording) return Refusal{"已经开始录制了本地视频，请线暂停录制本地视频，再录制屏幕"};
  return std::nullopt;
}

std::optional<Refusal> StartLocalRecordingRefusal(const RecordingFacts& f) {
  if (!f.chairman && !f.roomAllowsRecording) return Refusal{kRoomForbidsRecording};
  if (f.screenRecording) return Refusal{"屏幕录像已经开始，请先暂停后，再录本地视频"};
  if (f.localRecording) return Refusal{};
  if (f.cameraFailed) return Refusal{"视频设备无法打开，不能进行录制"};
  return std::nullopt;
}

void StopScreenRecording(WindowEffects& effects, Recorder& screen, std::function<void()> afterStop) {
  if (!screen.Recording()) {
    effects.ShowNotice("没有进行到全屏录制");
    return;
  }
  effects.Ask("是否停止全屏录制?", [&effects, &screen, afterStop = std::move(afterStop)](bool yes) {
    if (!yes) return;
    screen.StopRecording();
    effects.AppendSystemMessage("停止录制屏幕视频");
    if (afterStop) afterStop();
  });
}

void StopLocalRecording(WindowEffects& effects, Recorder& local, std::function<void()> afterStop) {
  if (!local.Recording()) {
    effects.ShowMessage("还没有进行本地录制", "提示");
    return;
  }
  effects.Ask("是否停止录制本地视频", [&effects, &local, afterStop = std::move(afterStop)](bool yes) {
    if (!yes) return;
    local.StopRecording();
    effects.AppendSystemMessage("停止录制本地视频");
    if (afterStop) afterStop();
  });
}

std::optional<Refusal> ChairmanOnlyRefusal(int id, bool chairman) {
  if (chairman) return std::nullopt;
  switch (id) {
    case 33100:
      return Refusal{"只有主席才有该权限"};
    case 32978:
      return Refusal{"只有主席才能进行投票管理", "警告"};
    case 33124:
      return Refusal{"只有主席才能进行会议签到管理", "警告"};
    case 33110:
      return Refusal{"只有主席才有点对点音视频连线的权限"};
    default:
      return std::nullopt;
  }
}

bool SendsChairmanRecord(int id) {
  switch (id) {
    case 32918:  // ModeChange
    case 32919:
    case 32921:  // CloseAllSwitched
    case 33015:  // LockMeeting
    case 33023:  // the remote settings requests and applies
    case 33025:
      return true;
    default:
      return false;
  }
}

std::string LockQuestion(bool locked) {
  return locked ? "是否解锁会议" : "是否锁定会议，锁定后观众不能进入会议室，只能通过主席进行解锁";
}

std::optional<Refusal> PollingRefusal(bool switchingRuns) {
  if (!switchingRuns) return std::nullopt;
  return Refusal{"正在视频非同步切换不能进行轮巡操作，需要停止才能进行轮巡操作", "警告"};
}

std::optional<Refusal> SwitchingRefusal(bool pollingRuns) {
  if (!pollingRuns) return std::nullopt;
  return Refusal{"正在视频轮巡不能进行视频非同步操作，需要停止才能进行视频非同步切换操作", "警告"};
}

std::vector<std::string> SpeakerNames(const std::vector<std::string>& numbers,
                                      const std::function<bool(int32_t number, std::string& name)>& nameOf,
                                      const std::string& ownName) {
  std::vector<std::string> names;
  for (const std::string& text : numbers) {
    int32_t number = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, number);
    std::string name;
    if (text.empty() || error != std::errc() || at != end || !nameOf(number, name) || name.empty() ||
        name == ownName || std::find(names.begin(), names.end(), name) != names.end())
      continue;
    names.push_back(std::move(name));
  }
  return names;
}

VoicePlan PlanVoiceSwitch(const std::vector<std::string>& speakers, bool smallWindowsOpen, int paneCount,
                          const std::function<std::string(int slot)>& windowUser) {
  constexpr int kSmall = 3;
  VoicePlan plan;
  const size_t limit = smallWindowsOpen ? kSmall : static_cast<size_t>(paneCount > 0 ? paneCount : 0);
  for (size_t i = 0; i < speakers.size() && i < limit; ++i) {
    const int n = static_cast<int>(i);
    const int slot = smallWindowsOpen ? n % kSmall : n + kSmall;
    plan.cursor = smallWindowsOpen ? n + 1 : (n + 1) % paneCount + kSmall;
    plan.steps.push_back({slot, speakers[i], windowUser(slot) == speakers[i]});
  }
  return plan;
}

std::string FormatDuration(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds % 3600 / 60), static_cast<long long>(seconds % 60));
  return text;
}

}  // namespace meetingcommands
