#include "client/probe/ProbeConsole.h"
#include "client/content/rules/ChatFormat.h"

#include <cstdio>
#include <cstring>

#include "client/core/MeetingDispatcher.h"
#include "client/core/MeetingState.h"
#include "common/records/ControlTypes.h"
#include "common/records/ProtocolRecords.h"
#include "kernel/CZqKernel_String.h"
#include "sys/Mutex.h"

namespace {

sys::Mutex g_outputLock;

// A text from the wire as UTF-8 on one line: control characters show as '?'.
std::string Printable(const char* gbk, size_t width) {
  std::string s = CZqKernel_String::Ansi2UTF8(std::string(gbk, ::strnlen(gbk, width)));
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  return s;
}

std::string NameAt(const uint8_t* message, size_t size, size_t offset) {
  if (size < offset + 1) return {};
  return Printable(reinterpret_cast<const char*>(message + offset), std::min<size_t>(30, size - offset));
}

}  // namespace

std::string DescribeMedia(const uint8_t* message, size_t size) {
  if (size < 2) return "short " + std::to_string(size);
  std::string line =
      std::to_string(message[0]) + " " + std::to_string(message[1]) + " " + std::to_string(size);
  if (size >= 38) line += " " + NameAt(message, size, 8);
  return line;
}

ProbeConsole::ProbeConsole(std::function<void()> onRefused, std::function<void()> onClose)
    : m_onRefused(std::move(onRefused)), m_onClose(std::move(onClose)) {}

void ProbeConsole::PrintState() {
  if (state) Line("state " + state->Describe());
}

void ProbeConsole::question(const std::string& line, std::function<void(bool)> answerWith) {
  const char* given = answer == Answer::Yes ? " -> yes" : answer == Answer::No ? " -> no" : " -> later";
  Line(line + given);
  if (answer == Answer::Later)
    m_pending.push_back(std::move(answerWith));
  else
    answerWith(answer == Answer::Yes);
}

bool ProbeConsole::AnswerPending(bool yes) {
  if (m_pending.empty()) return false;
  auto answerWith = std::move(m_pending.front());
  m_pending.pop_front();
  answerWith(yes);
  return true;
}

void ProbeConsole::Line(const std::string& text) {
  sys::MutexLock guard(g_outputLock);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void ProbeConsole::SetStatusPaneText(int paneId, const std::string& text) {
  Line("pane " + std::to_string(paneId) + " " + text);
}
void ProbeConsole::ScreenChannelStatus(const std::string& text) { Line("screen " + text); }
void ProbeConsole::AppendSystemMessage(const std::string& text) { Line("system " + text); }
void ProbeConsole::ShowNotice(const std::string& text) { Line("notice " + text); }
void ProbeConsole::ShowMessage(const std::string& text, const std::string& caption) {
  Line("message " + caption + " " + text);
}
void ProbeConsole::StartupStepDone(int step) {
  Line("step " + std::to_string(step));
  // Step 6: the own number is in the state.
  if (step == 6 && onOwnUserId && state) onOwnUserId(state->OwnUserId());
}
void ProbeConsole::Ask(const std::string& text, std::function<void(bool)> answerWith) {
  question("ask " + text, std::move(answerWith));
}
void ProbeConsole::ChooseFolder(std::function<void(std::string)> answer) {
  Line("folder " + saveFolder);
  answer(saveFolder);
}
void ProbeConsole::ScreenShareCaption(const std::string& text, bool own, bool stopped) {
  Line(std::string("caption ") + (own ? "own " : "") + (stopped ? "stopped" : text));
}
void ProbeConsole::RegistrationRefused(const std::string& reason) {
  Line("refused " + reason);
  if (m_onRefused) m_onRefused();
}
void ProbeConsole::ShowRequest(Request kind, const std::string& requester, const std::string& text,
                               std::function<void(bool)> answerWith) {
  const char* what = kind == Request::Speak          ? "speak"
                     : kind == Request::ChairmanRole ? "chairman"
                                                     : "sign-in";
  question(std::string("request ") + what + " " + requester + " " + text, std::move(answerWith));
}
void ProbeConsole::ShowChatText(const std::string& sender, const std::string& text, const CharFormat&) {
  Line("chat " + sender + ": " + text);
}
void ProbeConsole::ForcedClose() {
  Line("forced close");
  if (m_onClose) m_onClose();
}
void ProbeConsole::RunWindowCommand(int command) { Line("command " + std::to_string(command)); }
void ProbeConsole::ApplyLayoutModel(int model) { Line("layout " + std::to_string(model)); }
void ProbeConsole::ShowVideoWindow(int slot, const std::string& title) {
  Line("window " + std::to_string(slot) + " " + title);
}
void ProbeConsole::CloseVideoWindow(int slot) { Line("window " + std::to_string(slot) + " closed"); }
void ProbeConsole::WaitingListReady() { Line("waiting list ready"); }
void ProbeConsole::FileShareProgress(int step, const std::string& text) {
  Line("files " + std::to_string(step) + " " + text);
}
void ProbeConsole::ShowInstantNotice(const InstantNotice& notice) { Line("instant " + notice.text); }

void ProbeConsole::OnControlPacket(const uint8_t* record, size_t size) {
  const uint8_t type = record[1];
  const char* name = ControlTypeName(type);
  std::string line =
      "control " + std::to_string(type) + " " + (name ? name : "?") + " " + std::to_string(size);
  ControlTextPacket p;
  if (type >= static_cast<uint8_t>(ControlType::ControlRegister) &&
      type <= static_cast<uint8_t>(ControlType::UserLoggedOut) && Parse(record, size, p)) {
    // The texts of 104 to 108: a user's name or number.
    line += " " + Printable(p.text, sizeof p.text);
  } else {
    line += " " + NameAt(record, size, 8) + "|" + NameAt(record, size, 44);
  }
  Line(line);
  if (!dispatcher) return;
  dispatcher->OnControlPacket(record, size);
  PrintState();
}

void ProbeConsole::HandleVideoMessage(const uint8_t* message, size_t size) {
  Line("video " + DescribeMedia(message, size));
  if (dispatcher) dispatcher->HandleVideoMessage(message, size);
}

void ProbeConsole::HandleFileMessage(const uint8_t* message, size_t size, FileChannel from) {
  const char* channel = from == FileChannel::Screen ? "screen" : from == FileChannel::File ? "file" : "peer";
  Line(std::string("file ") + channel + " " + DescribeMedia(message, size));
  if (dispatcher) dispatcher->HandleFileMessage(message, size, from);
}

int ProbeConsole::VideoWindowSlot(const std::string& user) {
  return dispatcher ? dispatcher->VideoWindowSlot(user) : 0;
}

void ProbeConsole::ReopenUserVideo(const std::string& user) {
  if (dispatcher) dispatcher->ReopenUserVideo(user);
}

void ProbeConsole::OnAudioRecord(int32_t senderUserId, const uint8_t*, size_t size, int32_t) {
  Line("audio " + std::to_string(senderUserId) + " " + std::to_string(size));
}
