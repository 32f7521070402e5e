// The channel texts of the status bar and the reconnect timers they drive:
// a channel's text ending in ":未连接" starts (or restarts) its 2000 ms
// reconnect timer, the one ending in ":已连接" kills it; any other text
// changes no timer. The whole text is compared.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ui {
class MessageWindow;
}

enum class Channel { Control, Video, Audio, P2p, Screen };

constexpr std::chrono::milliseconds kReconnectPeriod{2000};

// "控制信息:未连接", "音频通信:已连接" ...
std::string ChannelStatusText(Channel channel, bool connected);
uint32_t ReconnectTimerId(Channel channel);  // 1234 control ... 1238 screen

struct ChannelState {
  Channel channel;
  bool connected;
};
std::optional<ChannelState> ParseChannelStatus(std::string_view text);

// Starts or kills the timer the text asks for; true when it was a channel text.
bool ApplyChannelStatus(ui::MessageWindow& window, std::string_view text);
