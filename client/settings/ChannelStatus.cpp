#include "client/settings/ChannelStatus.h"

#include "ui/MessageWindow.h"

namespace {

struct ChannelRow {
  Channel channel;
  const char* name;
  uint32_t timer;
};
constexpr ChannelRow kChannels[] = {
    {Channel::Control, "控制信息", 1234}, {Channel::Video, "视频通信", 1235},
    {Channel::Audio, "音频通信", 1236},   {Channel::P2p, "P2P通信", 1237},
    {Channel::Screen, "屏幕通信", 1238},
};
constexpr std::string_view kConnected = ":已连接";
constexpr std::string_view kNotConnected = ":未连接";

const ChannelRow& Row(Channel c) {
  for (const ChannelRow& r : kChannels)
    if (r.channel == c) return r;
  return kChannels[0];
}

}  // namespace

std::string ChannelStatusText(Channel channel, bool connected) {
  return std::string(Row(channel).name) + std::string(connected ? kConnected : kNotConnected);
}

uint32_t ReconnectTimerId(Channel channel) { return Row(channel).timer; }

std::optional<ChannelState> ParseChannelStatus(std::string_view text) {
  for (const ChannelRow& r : kChannels)
    for (bool connected : {true, false})
      if (text == ChannelStatusText(r.channel, connected)) return ChannelState{r.channel, connected};
  return std::nullopt;
}

bool ApplyChannelStatus(ui::MessageWindow& window, std::string_view text) {
  const auto state = ParseChannelStatus(text);
  if (!state) return false;
  if (state->connected)
    window.KillTimer(ReconnectTimerId(state->channel));
  else
    window.SetTimer(ReconnectTimerId(state->channel), kReconnectPeriod);
  return true;
}
