// What the chat dialog asks of the window that holds it (the main frame):
// the own name, the control channel, the history, the show-system-messages
// switch, the file command, links to open, and the questions the window
// keeps until they are answered. All on the window thread.
#pragma once

#include <optional>
#include <string>

#include "client/content/rules/ChatRules.h"

class ChatHost {
 public:
  virtual ~ChatHost() = default;
  virtual std::string OwnUserName() = 0;
  // A line the dialog's check let through, to `target` in `format`: the
  // window's core builds its record (chat::MakeChatRecord) and sends it on
  // the control connection; false without one.
  virtual bool SendChat(const std::string& target, const std::string& text, const CharFormat& format) = 0;
  virtual void AddToHistory(const std::string& line) = 0;
  // A system line that answers the user (shown whatever the switch says).
  virtual void ShowSystemText(const std::string& text) = 0;
  virtual void SetSystemMessagesOn(bool on) = 0;
  // The command that sends a file to chosen members.
  virtual void SendFileCommand() = 0;
  // An http or https address from the display.
  virtual void OpenUrl(const std::string& url) = 0;
  // The question behind a link while it waits for its answer; it waits no
  // more once taken. nullopt for a question that was answered, is no longer
  // wanted, or was never asked.
  virtual std::optional<chat::Prompt> TakePrompt(int id) = 0;
  // The next queued question goes to the display and a popup notice.
  virtual void ShowQueuedPrompt(const chat::Prompt& prompt) = 0;
  // The user agreed (or agreed to receive): the window acts on it.
  virtual void PromptAgreed(const chat::Prompt& prompt) = 0;
  // The user refused the question.
  virtual void PromptRefused(const chat::Prompt& /*prompt*/) {}
};
