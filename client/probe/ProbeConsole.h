// The console side of tandora-probe: a WindowEffects that prints one line
// per effect, handlers that print one line per received record, pass it on
// to the core's dispatcher and print the meeting state after each control
// record, and the answers the command line gave for questions (or keeps
// them for an "answer" command). Lines go to standard output whole, from
// any thread.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "client/core/AudioReceiver.h"
#include "client/core/ChannelHandlers.h"
#include "client/core/WindowEffects.h"

class MeetingDispatcher;
class MeetingState;

class ProbeConsole : public WindowEffects, public ChannelHandlers, public AudioReceiver {
 public:
  enum class Answer { Yes, No, Later };

  // `onRefused` runs when the server refuses the registration; `onClose`
  // when the chairman removed this client.
  ProbeConsole(std::function<void()> onRefused, std::function<void()> onClose);

  Answer answer = Answer::No;
  // Called with the own user number when the DIZ assigned it.
  std::function<void(int32_t)> onOwnUserId;
  std::string saveFolder = ".";
  // The core's dispatcher and state (set once the core exists).
  MeetingDispatcher* dispatcher = nullptr;
  const MeetingState* state = nullptr;

  static void Line(const std::string& text);
  void PrintState();
  // Answers the oldest question kept for later; false when none waits.
  bool AnswerPending(bool yes);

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
  void ShowRequest(Request kind, const std::string& requester, const std::string& text,
                   std::function<void(bool)> answer) override;
  void ShowChatText(const std::string& sender, const std::string& text, const CharFormat& format) override;
  void ForcedClose() override;
  void RunWindowCommand(int command) override;
  void ApplyLayoutModel(int model) override;
  void ShowVideoWindow(int slot, const std::string& title) override;
  void CloseVideoWindow(int slot) override;
  void WaitingListReady() override;
  void FileShareProgress(int step, const std::string& text) override;
  void ShowInstantNotice(const InstantNotice& notice) override;

  // ChannelHandlers
  void OnControlPacket(const uint8_t* record, size_t size) override;
  void HandleVideoMessage(const uint8_t* message, size_t size) override;
  void HandleFileMessage(const uint8_t* message, size_t size, FileChannel from) override;
  int VideoWindowSlot(const std::string& user) override;
  void ReopenUserVideo(const std::string& user) override;

  // AudioReceiver
  void OnAudioRecord(int32_t senderUserId, const uint8_t* frame, size_t size, int32_t codingMode) override;

 private:
  void question(const std::string& line, std::function<void(bool)> answerWith);

  std::function<void()> m_onRefused, m_onClose;
  std::deque<std::function<void(bool)>> m_pending;  // window thread
};

// "op kind size name" of a media record, for the lines.
std::string DescribeMedia(const uint8_t* message, size_t size);
