// The content, administration and remote-function records: chat, the
// administration and vote replies, room settings, notes, instant notices,
// sign-ins, the waiting list, the remote audio and video settings, remote
// desktop control and remote input; and the chat, notice and waiting-room
// senders.
#include <algorithm>
#include <cstring>
#include <ctime>

#include "client/content/rules/ChatRules.h"
#include "client/core/ConferenceCore.h"
#include "client/core/ContentRecords.h"
#include "client/core/MeetingContent.h"
#include "client/core/MeetingDispatcher.h"
#include "client/core/MeetingMedia.h"
#include "common/records/ProtocolRecords.h"
#include "common/util/CLogFile.h"
#include "common/util/UtilityFunctions.h"
#include "common/xmldocs/CConfContentDoc.h"
#include "common/xmldocs/CNoteDoc.h"
#include "common/xmldocs/CSignDoc.h"

namespace {

std::string Trimmed(std::string s) {
  const char* blanks = " \t\r\n";
  const size_t first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

template <class Record, class Key>
bool ReplaceFirst(std::vector<Record>& list, const std::vector<Record>& reply, Key key) {
  if (reply.empty()) return false;
  for (Record& r : list)
    if (key(r) == key(reply.front())) {
      r = reply.front();
      return true;
    }
  return false;
}

}  // namespace

// --- Chat ---------------------------------------------------------------------

void MeetingDispatcher::onChat(const uint8_t* record, size_t size) {
  ChatPacket head;
  std::string text;
  if (!ParseChat(record, size, head, text)) return;
  const std::string sender = GetNameUtf8(head.control.nameA);
  const std::string utf8 = CZqKernel_String::Ansi2UTF8(text);
  // The notice here; the window shows the line in the sender's format once
  // that passed its check.
  m_effects.ShowNotice(chat::ChatLine(sender, std::time(nullptr), utf8));
  m_effects.ShowChatText(sender, utf8, head.format);
}

bool MeetingDispatcher::SendChat(const std::string& target, const std::string& text,
                                 const CharFormat& format) {
  // The chat window's rules and record: a line with no text or no target
  // sends nothing, one too long for its record is refused whole.
  if (chat::CheckSend(text, target) != chat::SendCheck::Ok) return false;
  return m_core.SendRecord(ConferenceCore::Link::Control,
                           chat::MakeChatRecord(ownName(), target, format, text));
}

// --- Administration and votes -------------------------------------------------

void MeetingDispatcher::onAdminMessage(const uint8_t* record, size_t size) {
  ControlPacket head;
  std::string xml;
  if (!ParseControlText(record, size, head, xml)) return;
  const int32_t filter = m_state.Lists().departmentFilter;
  using Doc = CConferenceManagerDoc;
  auto users = [&](int32_t f) {
    std::vector<UserRecord> out;
    Doc::ParseUserManagerMessages(xml, out, f);
    return out;
  };
  switch (head.p43) {
    case 0:
    case 2:
    case 3:
    case 16:
    case 17: {
      // Added, listed and department users pass the department filter.
      const bool filtered = head.p43 == 0 || head.p43 == 3 || head.p43 == 16;
      const auto reply = users(filtered ? filter : Doc::kNoFilter);
      if (head.p43 == 3)
        m_log.Write("收到用户列表响应: 解析出%d个用户(部门过滤deptID=%d) xml长度=%d",
                    static_cast<int>(reply.size()), filter, static_cast<int>(xml.size()));
      m_state.UpdateLists([&](AdminLists& l) {
        switch (head.p43) {
          case 0:
            if (!reply.empty()) l.users.push_back(reply.front());
            break;
          case 2:
            if (ReplaceFirst(l.users, reply, [](const UserRecord& u) { return u.userID; }))
              l.usersChanged = true;
            break;
          case 3:
            l.users = reply;
            l.allUsers = users(Doc::kNoFilter);
            break;
          case 16:
            l.users = reply;
            l.usersChanged = true;
            break;
          default:
            l.roomUsers = reply;
            l.roomUsersChanged = true;
            break;
        }
      });
      break;
    }
    case 4:
    case 6:
    case 7: {
      std::vector<RoomRecord> reply;
      Doc::ParseConfManagerMessages(xml, reply, filter);
      m_state.UpdateLists([&](AdminLists& l) {
        if (head.p43 == 4 && !reply.empty()) l.rooms.push_back(reply.front());
        // A renamed room is still the room of its id.
        if (head.p43 == 6 && ReplaceFirst(l.rooms, reply, [](const RoomRecord& r) { return r.roomID; }))
          l.roomsChanged = true;
        if (head.p43 == 7 && head.p41 == 1) {
          // The membership page's valid rooms, apart from the room page's.
          if (l.validRooms != reply) {
            l.validRooms = reply;
            l.validRoomsChanged = true;
          }
        } else if (head.p43 == 7) {
          l.rooms = reply;
        }
      });
      break;
    }
    case 12:
    case 14:
    case 15: {
      std::vector<DeptRecord> reply;
      Doc::ParseDeptManagerMessages(xml, reply, filter);
      m_state.UpdateLists([&](AdminLists& l) {
        if (head.p43 == 12 && !reply.empty()) l.departments.push_back(reply.front());
        if (head.p43 == 14 &&
            ReplaceFirst(l.departments, reply, [](const DeptRecord& d) { return d.deptID; }))
          l.departmentsChanged = true;
        if (head.p43 == 15) l.departments = reply;
      });
      break;
    }
    case 21:
    case 23:
    case 24: {
      // The login records: appended, replaced by their id, or listed.
      std::vector<LoginInfoRecord> reply;
      Doc::ParseLoginInfos(xml, reply);
      m_state.UpdateLists([&](AdminLists& l) {
        if (head.p43 == 21 && !reply.empty()) l.loginInfos.push_back(reply.front());
        if (head.p43 == 23 &&
            ReplaceFirst(l.loginInfos, reply, [](const LoginInfoRecord& r) { return r.loginInfoID; }))
          l.loginInfosChanged = true;
        if (head.p43 == 24) l.loginInfos = reply;
      });
      break;
    }
    case 26: {
      std::vector<CSignRecord> reply;
      CSignDoc::ParseSignMessages(xml, reply);
      m_state.UpdateLists([&](AdminLists& l) { l.signRecords = std::move(reply); });
      break;
    }
    case 8:
      m_effects.AdminAnswer(8, head.p41);
      return;
    case 9:
      m_effects.ShowMessage(head.p41 ? "超级管理员密码修改成功" : "超级管理员密码修改失败", "提示");
      return;
    case 10:
      m_state.UpdateLists([&](AdminLists& l) { l.passwordValidation = head.p41 != 0; });
      break;
    case 19:
      m_effects.ShowMessage(head.p41 ? "登录密码修改成功，请注意保存本用户的登陆密码" : "登录密码修改失败",
                            "提示");
      return;
    case 20:
      m_effects.AdminAnswer(20, head.value);
      return;
    default:
      return;
  }
  changed(WindowEffects::Change::Lists);
}

void MeetingDispatcher::onVoteControl(const uint8_t* record, size_t size) {
  ControlPacket head;
  std::string xml;
  if (!ParseControlText(record, size, head, xml)) return;
  switch (head.p43) {
    case 0:
    case 2:
    case 3: {
      std::vector<VoteInfo> reply;
      CVoteDoc::ParseVoteOptions(xml, reply);
      m_state.UpdateLists([&](AdminLists& l) {
        if (head.p43 == 0 && !reply.empty()) l.votes.push_back(reply.front());
        if (head.p43 == 2 && ReplaceFirst(l.votes, reply, [](const VoteInfo& v) { return v.id; }))
          l.votesChanged = true;
        if (head.p43 == 3) l.votes = reply;
      });
      break;
    }
    case 8: {
      std::vector<VoteResult> reply;
      CVoteDoc::ParseVoteResults(xml, reply);
      m_state.UpdateLists([&](AdminLists& l) { l.voteResults = std::move(reply); });
      break;
    }
    case 5:
      m_effects.ShowMessage("您投票成功", "提示");
      return;
    case 6:
      m_effects.ShowMessage("您已经投票，不能再投票", "提示");
      return;
    case 7:
      m_effects.ShowMessage("投票失败", "提示");
      return;
    default:
      return;
  }
  changed(WindowEffects::Change::Lists);
}

// --- Room settings, notes, remote settings -------------------------------------

void MeetingDispatcher::onContentText(const uint8_t* record, size_t size) {
  ControlPacket head;
  std::string xml;
  if (!ParseControlText(record, size, head, xml)) return;
  const std::string requester = GetNameUtf8(head.nameA);
  switch (head.controlType()) {
    case ControlType::RoomContent: {
      ConfContentFields fields;
      CConfContentDoc::ParseRoomNode(xml, fields);
      content().ShowRoomSettings(fields);
      return;
    }
    case ControlType::NoteRequest: {
      NoteFields note;
      CNoteDoc::ParseNoteNode(xml, note);
      content().ShowNote(note.content);
      return;
    }
    case ControlType::RemoteVideoSettingsRequest:
    case ControlType::RemoteAudioSettingsRequest:
      if (!requester.empty())
        content().RemoteSettingsRequested(head.controlType() == ControlType::RemoteVideoSettingsRequest,
                                          requester);
      return;
    case ControlType::RemoteVideoSettingsReply:
    case ControlType::RemoteAudioSettingsReply:
      content().RemoteSettingsReply(head.controlType() == ControlType::RemoteVideoSettingsReply,
                                    GetNameUtf8(head.nameB), xml);
      return;
    case ControlType::RemoteVideoSettingsApply:
    case ControlType::RemoteAudioSettingsApply:
      content().ApplyRemoteSettings(head.controlType() == ControlType::RemoteVideoSettingsApply, xml);
      return;
    default:
      return;
  }
}

// --- Notices and sign-ins -----------------------------------------------------

void MeetingDispatcher::onInstantNotice(const uint8_t* record, size_t size) {
  InstantNoticePacket head;
  std::string text;
  if (!ParseInstantNotice(record, size, head, text)) return;
  InstantNotice n{Trimmed(CZqKernel_String::Ansi2UTF8(text)),
                  head.duration,
                  head.position,
                  head.background,
                  head.textColour,
                  head.speed};
  m_state.SetLastNotice(n);
  m_effects.ShowInstantNotice(n);
}

bool MeetingDispatcher::SendInstantNotice(const InstantNotice& notice) {
  return m_core.SendRecord(ConferenceCore::Link::Control, contentrecords::InstantNoticeRecord(notice, {}));
}

bool MeetingDispatcher::SendInstantNoticeTo(const std::string& name) {
  return m_core.SendRecord(ConferenceCore::Link::Control,
                           contentrecords::InstantNoticeRecord(m_state.LastNotice(), name));
}

MeetingDispatcher::NoteSend MeetingDispatcher::SendNoteRequest() {
  const auto record = contentrecords::NoteRecord(ControlType::NoteRequest, m_state.Room(), ownName(), {});
  if (!m_core.HasLink(ConferenceCore::Link::Control)) return NoteSend::NoConnection;
  return m_core.SendRecord(ConferenceCore::Link::Control, record) ? NoteSend::Sent : NoteSend::NoConnection;
}

MeetingDispatcher::NoteSend MeetingDispatcher::SendNote(const std::string& rtf) {
  const auto record = contentrecords::NoteRecord(ControlType::NoteSave, m_state.Room(), ownName(), rtf);
  if (record.empty()) return NoteSend::TooLarge;
  if (!m_core.HasLink(ConferenceCore::Link::Control)) return NoteSend::NoConnection;
  return m_core.SendRecord(ConferenceCore::Link::Control, record) ? NoteSend::Sent : NoteSend::NoConnection;
}

void MeetingDispatcher::onSignIn(const Packet& p) {
  if (p.controlType() == ControlType::SignInReply) {
    const std::string signer = GetNameUtf8(p.nameB);
    if (!signer.empty()) content().AddSigner(signer);
    return;
  }
  const std::string chairman = GetNameUtf8(p.nameA);
  if (chairman.empty()) return;
  m_effects.ShowRequest(WindowEffects::Request::SignIn, chairman, "请问您是否参加当前会议的签到？",
                        guarded([this, chairman](bool yes) {
                          if (yes)
                            m_core.SendControl(ControlType::SignInReply,
                                               {.room = true, .nameA = chairman, .nameB = ownName()});
                        }));
}

// --- Waiting room -------------------------------------------------------------

void MeetingDispatcher::onWaitingListQuery(const Packet& p) {
  if (p.p41 != 0) {
    // The name as the list keeps it: at most 29 bytes.
    std::string gbk = GetName(p.nameA);
    gbk.resize(GbkFitLength(gbk, 29));
    if (!gbk.empty() && m_state.AddWaiting({CZqKernel_String::Ansi2UTF8(gbk), p.room}))
      changed(WindowEffects::Change::WaitingList);
    return;
  }
  m_effects.WaitingListReady();
}

bool MeetingDispatcher::SendWaitingListQuery() {
  return m_core.SendControl(ControlType::WaitingListQuery, {.room = true, .nameA = ownName(), .p41 = 1});
}

bool MeetingDispatcher::RefreshWaitingList() {
  m_state.ClearWaiting();
  changed(WindowEffects::Change::WaitingList);
  return SendWaitingListQuery();
}

void MeetingDispatcher::AnswerWaiting(const std::vector<std::string>& names, bool admit) {
  for (const std::string& name : names)
    m_core.SendControl(ControlType::WaitingRoomAnswer,
                       {.nameA = name, .p41 = static_cast<uint8_t>(admit ? 1 : 0)});
  RefreshWaitingList();
}

// --- Remote desktop -----------------------------------------------------------

void MeetingDispatcher::onRemoteControl(const Packet& p) {
  switch (p.p43) {
    case RemoteControlPhase::Request: {
      const std::string requester = GetNameUtf8(p.nameA);
      if (requester.empty()) return;
      Packet answer = p;
      if (!m_state.DesktopController().empty()) {
        answer.p43 = RemoteControlPhase::Busy;
        m_core.SendControl(answer);
        return;
      }
      m_effects.LeaveTopmost();
      m_effects.Ask("用户：" + requester + " 请求远程控制您的桌面",
                    guarded([this, answer, requester](bool yes) mutable {
                      answer.p43 = yes ? RemoteControlPhase::Granted : RemoteControlPhase::Refused;
                      m_core.SendControl(answer);
                      if (!yes) return;
                      m_state.SetDesktopController(requester);
                      m_effects.AppendSystemMessage(requester + " 已经远程控制您的桌面");
                      changed(WindowEffects::Change::Sharing);
                    }));
      return;
    }
    case RemoteControlPhase::Granted: {
      // Only the answer to this client's own request is taken.
      const std::string controlled = GetNameUtf8(p.nameB);
      if (!answersOwnRequest(p)) return;
      m_state.SetPendingControlRequest({});
      m_state.SetControlledUser(controlled);
      m_effects.RemoteControlGranted(controlled);
      changed(WindowEffects::Change::Sharing);
      return;
    }
    case RemoteControlPhase::Busy:
    case RemoteControlPhase::Refused:
      if (!answersOwnRequest(p)) return;
      m_state.SetPendingControlRequest({});
      m_effects.AppendSystemMessage(p.p43 == RemoteControlPhase::Busy ? "远程桌面已经被其他用户占用住"
                                                                      : "对方不同意您进行远程控制");
      return;
    case RemoteControlPhase::Ended: {
      const std::string requester = GetNameUtf8(p.nameA), sharer = GetNameUtf8(p.nameB);
      if (requester == ownName()) {
        // The sharer ended the control this client had.
        if (sharer.empty() || sharer != m_state.ControlledUser()) return;
        m_state.SetControlledUser({});
        m_effects.RemoteControlGranted({});
        changed(WindowEffects::Change::Sharing);
        return;
      }
      if (requester.empty() || requester != m_state.DesktopController()) return;
      m_effects.AppendSystemMessage("对方退出远程控制");
      EndDesktopControl();
      return;
    }
    default:
      return;
  }
}

bool MeetingDispatcher::answersOwnRequest(const Packet& p) const {
  const std::string sharer = GetNameUtf8(p.nameB);
  return !sharer.empty() && GetNameUtf8(p.nameA) == ownName() && sharer == m_state.PendingControlRequest();
}

void MeetingDispatcher::RequestRemoteControl(const std::string& sharer) {
  const std::string own = ownName();
  if (sharer.empty() || sharer == own) return;
  Packet p(ControlType::RemoteControl);
  p.p43 = RemoteControlPhase::Request;
  SetNameUtf8(p.nameA, own);
  SetNameUtf8(p.nameB, sharer);
  if (m_core.SendControl(p)) m_state.SetPendingControlRequest(sharer);
}

void MeetingDispatcher::CancelRemoteControl() {
  const std::string controlled = m_state.ControlledUser();
  m_state.SetControlledUser({});
  if (controlled.empty()) return;
  Packet p(ControlType::RemoteControl);
  p.p43 = RemoteControlPhase::Ended;
  SetNameUtf8(p.nameA, ownName());
  SetNameUtf8(p.nameB, controlled);
  m_core.SendControl(p);
  changed(WindowEffects::Change::Sharing);
}

void MeetingDispatcher::EndDesktopControl() {
  if (m_state.DesktopController().empty()) return;
  m_state.SetDesktopController({});
  media().EndRemoteControl();
  changed(WindowEffects::Change::Sharing);
}

void MeetingDispatcher::onRemoteInput(const uint8_t* record, size_t size) {
  InputEventPacket p;
  if (!Parse(record, size, p)) return;
  // Replayed only while this user lets another control the desktop.
  if (m_state.DesktopController().empty()) return;
  // A text longer than its 80 characters is not one (the record keeps 81 bytes).
  const size_t length = ::strnlen(p.event, sizeof p.event);
  if (length == 0 || length >= sizeof p.event) return;
  media().InjectRemoteInput(std::string(p.event, length));
}
