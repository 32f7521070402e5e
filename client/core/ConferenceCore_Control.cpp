// The control channel thread: it watches the control connection, registers
// the client in its room on every new connection (105, then 104 with the
// session token; the room is the one it is in now, after a room change the
// new one), reconnects at once while the connection is down (unless
// the server refused the registration), and hands each reassembled record
// to the window thread, one at a time, waiting until the dispatcher
// returned.
#include "client/core/ConferenceCore.h"
#include "client/core/StopWait.h"
#include "client/protocol/ControlRegistration.h"
#include "common/records/ProtocolRecords.h"
#include "common/records/RecordAssembler.h"
#include "common/util/CLogFile.h"
#include "transport/CZqNetwork_U_Socket.h"
#include "ui/MessageWindow.h"

void ConferenceCore::controlThread(std::stop_token stop) {
  m_log.Write("建立控制信道连接");
  RecordAssembler assembler(kControlBufferBytes, RecordAssembler::kMinRecord);
  CZqNetwork_U_Stuff batch;
  bool greeted = false;
  bool delivering = true;
  while (delivering && !SleepOrStop(stop, std::chrono::milliseconds(10))) {
    SocketRef s = m_controlLink.Get();
    if (!s) continue;  // not opened yet, or closed for good after a refusal
    const int state = s.State();
    if (state == CZqNetwork_U_Socket::STATE_ESTABLISHED && !greeted) {
      for (const auto& record : m_registration->Records(m_state.Room()))
        s.Send(record.data(), record.size(), true);
      postStatus(kControlPane, ChannelStatusText(Channel::Control, true));
      greeted = true;
      postSystemMessage("控制信道已连接");
      postStartupStep(3);
    }
    if (greeted && m_slaveRouteOwed.exchange(false)) SendSlaveDiz();
    // What came before a close is delivered first: the server closes the
    // connection right behind a refusal, which must be read before the
    // closed connection is replaced.
    s->Recv(&batch, 0);
    uint32_t count = 0;
    CZqNetwork_U_Dg** dgs = batch.Dgs(count);
    for (uint32_t i = 0; i < count && delivering; ++i) {
      if (!assembler.Add(dgs[i]->m_nLen, dgs[i]->Payload(), dgs[i]->Last() == 1)) continue;
      // The dispatcher reads the record in place; a stop cancels a hand-off
      // the window thread has not started.
      const auto handled = m_window.Send(wm::kControlMessage, reinterpret_cast<intptr_t>(assembler.data()),
                                         static_cast<intptr_t>(assembler.size()), {}, stop);
      if (!handled && stop.stop_requested()) delivering = false;
    }
    if (state == CZqNetwork_U_Socket::STATE_CLOSED && delivering) {
      postStatus(kControlPane, ChannelStatusText(Channel::Control, false));
      greeted = false;
      postSystemMessage("控制信道已经断开");
      m_controlLink.Close(ChannelLink::kMain, s.get());
      if (m_refused.load() || !m_registration->MayReconnect()) continue;
      // Reconnects without waiting; the next passes watch the new one.
      m_controlLink.Connect(ChannelLink::kMain, m_serverControl);
    }
  }
  batch.Free();
  m_controlLink.Close(ChannelLink::kMain);
  m_log.Write("退出控制信道线程");
}

bool ConferenceCore::SendRoomChange(int room, const std::string& roomPasswordGbk) {
  const ControlTextPacket join = MakeRoomJoin(std::to_string(room), roomPasswordGbk);
  return SendRecord(Link::Control, Bytes(join));
}

bool ConferenceCore::SendRegistration() {
  if (!m_registration) return false;
  return SendRecord(Link::Control, m_registration->RegisterRecord());
}

bool ConferenceCore::SendRoomListRequest() {
  return sendControl(ControlType::RoomList, {.nameA = ownName()});
}
