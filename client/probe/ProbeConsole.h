// The console side of tandora-probe: a WindowEffects that prints one line
// per effect, handlers that print one line per received record, and the
// answers the command line gave for questions. Lines go to standard
// output whole, from any thread.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "client/protocol/AudioReceiver.h"
#include "client/protocol/ChannelHandlers.h"
#include "client/protocol/WindowEffects.h"

class ProbeConsole : public WindowEffects, public ChannelHandlers, public AudioReceiver {
 public:
  // `onUserNumber` gets the number the server assigned (the dispatcher's
  // part, until it exists); `onRefused` runs when the server refuses the
  // registration.
  ProbeConsole(std::function<void(int32_t)> onUserNumber, std::function<void()> onRefused);

  bool acceptFiles = false;
  std::string saveFolder = ".";

  static void Line(const std::string& text);

  // WindowEffects
  void SetStatusPaneText(int paneId, const std::string& text) override;
  void ScreenChannelStatus(const std::string& text) override;
  void AppendSystemMessage(const std::string& text) override;
  void ShowNotice(const std::string& text) override;
  void ShowMessage(const std::string& text, const std::string& caption) override;
  void StartupStepDone(int step) override;
  void Ask(const std::string& question, std::function<void(bool)> answer) override;
  void ChooseFolder(std::function<void(std::string)> answer) override;
  void ScreenShareCaption(const std::string& text, bool own, bool stopped) override;
  void RegistrationRefused(const std::string& reason) override;

  // ChannelHandlers
  void OnControlPacket(const uint8_t* record, size_t size) override;
  void HandleVideoMessage(const uint8_t* message, size_t size) override;
  void HandleFileMessage(const uint8_t* message, size_t size, FileChannel from) override;

  // AudioReceiver
  void OnAudioRecord(int32_t senderUserId, const uint8_t* frame, size_t size, int32_t codingMode) override;

 private:
  std::function<void(int32_t)> m_onUserNumber;
  std::function<void()> m_onRefused;
};

// "op kind size name" of a media record, for the lines.
std::string DescribeMedia(const uint8_t* message, size_t size);
