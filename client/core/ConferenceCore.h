// The client's conference core without a window: the channels to the DIZ
// (control, audio, video, screen, file, peer-to-peer) with their threads,
// reassembly, reconnection and senders, the video send thread and the
// traffic statistics. The main window (or the console probe) owns it and
// gives it:
// - the ui::MessageWindow whose thread is the window thread: the core
//   registers its message handlers there, and the program's timer handler
//   passes every tick to OnTimer;
// - WindowEffects, called on the window thread for everything the user
//   sees;
// - ChannelHandlers (the dispatchers), AudioReceiver and CameraSource (the
//   media engine), each optional.
//
// Threads and locks: docs/client-threads.md. Connections are shared
// through ChannelLink: a user of a connection holds a transport reference
// while it uses it, so a reconnect never frees one under a sender. Connects
// never wait in the transport (a waiting connect would hold the window up
// to 10 s per channel); each thread watches the connection's state beside
// its stop. Every wait of every thread ends when the core shuts down.
//
// The core is built and destroyed on the window thread (or before the
// window's loop runs and after it ended).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "client/core/ChannelHandlers.h"
#include "client/core/ChannelLink.h"
#include "client/core/ConferenceSettings.h"
#include "client/core/MeetingState.h"
#include "client/core/ThreadSlot.h"
#include "client/core/TrafficStatistics.h"
#include "client/protocol/VideoLayout.h"
#include "client/settings/ChannelStatus.h"
#include "client/settings/WindowMessages.h"
#include "sys/Mutex.h"

class AudioReceiver;
class CameraSource;
class MeetingDispatcher;
class CLogFile;
class ControlRegistration;
class WindowEffects;
struct CameraFrame;
struct FilePacket;
class PeerReceipt;
struct ControlPacket;
struct MediaHeader;
enum class ControlType : uint8_t;

namespace ui {
class MessageWindow;
}

class ConferenceCore {
 public:
  // A task of the core for the window thread (its effects from other threads).
  static constexpr uint32_t kCoreTask = wm::kApp + 0x200;

  // Timers of the core besides the reconnect timers 1234-1238.
  static constexpr uint32_t kVideoStatsTimer = 1239;
  static constexpr uint32_t kAudioStatsTimer = 1240;
  static constexpr uint32_t kRateWindowTimer = 1243;
  static constexpr uint32_t kFileChannelTimer = 1266;
  static constexpr uint32_t kLossTimer = 1272;
  static constexpr uint32_t kScreenStatsTimer = 1334;

  // Status panes.
  static constexpr int kUserPane = 160;
  static constexpr int kControlPane = 162, kVideoPane = 163, kAudioPane = 164;
  static constexpr int kVideoRatePane = 166, kAudioRatePane = 167, kScreenRatePane = 173;
  static constexpr int kLossPane = 127, kChairmanSyncPane = 1255;
  // The ViewSync code that shows all panes.
  static constexpr int kAllPanesCode = videolayout::kCodeVideoPanes;

  // Reassembly bounds: control records up to 199,999 bytes, media messages
  // up to 3,999,999 (the DIZ relays nothing longer).
  static constexpr size_t kControlBufferBytes = 200'000;
  static constexpr size_t kMediaBufferBytes = 4'000'000;
  static constexpr size_t kMinMediaMessage = 12;

  // Limits of the senders.
  static constexpr size_t kMaxAudioFrame = 1000;
  static constexpr size_t kVideoRecordLimit = 500'000;
  static constexpr size_t kDataRelayLimit = 499'999;
  static constexpr size_t kSharedImageLimit = 2'000'000;
  static constexpr size_t kChunkBytes = 10'000;

  // Waits of the reconnect threads.
  static constexpr std::chrono::milliseconds kHelloDelay{1000};
  static constexpr std::chrono::milliseconds kResubscribeDelay{5000};
  static constexpr std::chrono::milliseconds kReannounceDelay{4000};
  static constexpr std::chrono::milliseconds kFileRetryPeriod{6000};
  // Peer-to-peer files: how long the DIZ's answer to a request to send
  // (39) is awaited, and how long a refusal waits to be received before
  // its connection closes.
  static constexpr std::chrono::milliseconds kPeerRequestLife{60000};
  static constexpr std::chrono::milliseconds kPeerAnswerWait{3000};
  // How long the receiving user's answer to an offer is awaited.
  static constexpr std::chrono::milliseconds kPeerQuestionWait{120000};

  // The connections, as the senders of other layers name them.
  enum class Link { Control, Audio, Video, Screen, File, Peer };

  struct Options {
    TrafficStatistics::Clock tick;  // the statistics' clock (tick count by default)
    // How long an offer's question waits for the user (shorter in tests).
    std::chrono::milliseconds peerQuestionWait = kPeerQuestionWait;
  };

  ConferenceCore(ui::MessageWindow& window, WindowEffects& effects, CLogFile& log, Options options);
  ConferenceCore(ui::MessageWindow& window, WindowEffects& effects, CLogFile& log)
      : ConferenceCore(window, effects, log, Options{}) {}
  ~ConferenceCore();  // shuts down
  ConferenceCore(const ConferenceCore&) = delete;
  ConferenceCore& operator=(const ConferenceCore&) = delete;

  // Set before ConnectToDiz; each may stay null. Handlers other than the
  // core's own dispatcher replace it (tests and the probe observe the
  // records, and may pass them on to Dispatcher()). The camera source is
  // read by the core's threads without a lock: debug builds assert that
  // none of them runs (it is set before ConnectToDiz and cleared after
  // Shutdown).
  void SetHandlers(ChannelHandlers* handlers) { m_handlers = handlers; }
  void SetAudioReceiver(AudioReceiver* receiver) { m_audioReceiver = receiver; }
  void SetCameraSource(CameraSource* source);
  // True from ConnectToDiz until Shutdown: the core's threads may run.
  bool ThreadsMayRun() const { return m_connected && !m_stopping.load(); }

  MeetingState& State() { return m_state; }
  // The dispatchers of the records (the handlers unless SetHandlers gave
  // others), the meeting's operations.
  MeetingDispatcher& Dispatcher() { return *m_dispatcher; }
  // Runs `task` on the window thread (later, in order).
  void RunOnWindow(std::function<void()> task) { postTask(std::move(task)); }
  TrafficStatistics& Statistics() { return m_stats; }
  // The receive statistics' counters: video records counted as they
  // arrive, the decoders' losses and the audio playback's frames as their
  // owners report them.
  ReceiveStatistics& ReceiveStats() { return m_receiveStats; }

  // --- A network camera in place of the own camera.
  // Window thread: while paused the video send thread sends no frame of the
  // own camera (the network camera's records go instead).
  void SetVideoSendPaused(bool paused) { m_videoSendPaused = paused; }
  bool VideoSendPaused() const { return m_videoSendPaused.load(); }
  // The camera's thread: one whole video record (header and packet) on the
  // video connection, waiting for room, while it is connected and the own
  // video goes out; false when it was not sent.
  bool SendVideoRecord(std::span<const uint8_t> record);

  // --- Channels (window thread).
  // Opens the control channel (its thread registers the client in the room
  // on every new connection), the media channels and the file channel,
  // and starts the statistics timers. Once.
  void ConnectToDiz(const ConferenceSettings& settings);
  // Video, screen and audio with their threads; false when an endpoint
  // could not start (the channels after it are then not opened).
  bool ConnectMediaChannels();
  // The file connection: the screen connection when the media go to the
  // configured DIZ, else a connection of its own to the configured DIZ.
  void ConnectFileChannel();
  // Stops every thread, closes every connection and quits the endpoints;
  // nothing of it waits without bound. Again after the first does nothing.
  // Asked from inside a control record's handler (whose end the control
  // thread waits for), it runs right after that handler returned.
  void Shutdown();

  // --- Window thread.
  // The ticks of the core's timers; false for an id that is not the core's.
  bool OnTimer(uint32_t timerId);
  // One control record from the control thread: a refused registration
  // ends the meeting's channels, everything else goes to the dispatcher.
  void OnControlPacket(const uint8_t* record, size_t size);
  // Starts the kind's reconnect thread unless one runs.
  bool StartVideoReconnect();
  bool StartAudioReconnect();
  bool StartScreenReconnect();

  // --- Senders: each builds its record and sends it once on its
  // connection; without the connection nothing is sent (false). Any thread.
  bool SendViewSync(int code);
  bool SendViewSyncTo(int code, const std::string& target);
  // One encoded audio block (1 to 1000 bytes) while the microphone is on;
  // never waits. The caller drops a block while more than 50 datagrams
  // wait (AudioQueuedDatagrams).
  bool SendAudioData(const uint8_t* data, size_t size, int32_t mode);
  bool SendAudioUnsubscribe(const std::string& name);
  bool SendAudioStop(const std::string& name);
  bool SendAudioSubscribe(const std::string& name, const std::string& ownName);
  bool SendAudioStart(const std::string& name);
  bool SendUserStateUpdate(const std::string& nameB, const std::string& nameA, uint8_t p41, uint8_t p40);
  bool SendResetRemoteVideos();
  bool SendMediaSendSwitch(const std::string& name, uint8_t medium, uint8_t on);
  bool SendRemoveUser(const std::string& name);
  bool SendShareUnsubscribe(const std::string& name);
  bool SendShareSubscribe(const std::string& name);
  bool SendSharedImage(std::span<const uint8_t> image, bool isPicture);
  bool SendDataRelay(std::span<const uint8_t> data);
  bool SendNewcomerVideoState(const std::string& addressee, const std::string& subject, uint8_t medium,
                              uint8_t on);
  bool SendNewcomerMediaState(const std::string& addressee, const std::string& subject, uint8_t medium,
                              uint8_t on, uint8_t slot);
  bool SendStreamingControl(const std::string& name, uint8_t flag);
  bool SendRemotePtzCommand(const std::string& target, uint8_t p43, uint8_t p41);
  bool SendRemotePtzCommand4(const std::string& target, uint8_t p43, uint8_t p41, uint8_t p40);
  bool StopWatchingScreen(const std::string& name);
  bool WatchUserScreen(const std::string& name, const std::string& ownName);
  bool SendScreenTileInfo(const std::string& nameA, const std::string& nameB, int32_t value1, int32_t value2,
                          uint8_t f1, uint8_t f2, uint8_t f3);
  // `info`: the 81 bytes of the frame description.
  bool SendScreenTileData(const std::string& nameA, const std::string& nameB, uint8_t f1, uint8_t f2,
                          std::span<const uint8_t, 81> info, std::span<const uint8_t> data);
  bool SendVideoSlotSync(const std::string& name);
  // In 10,000-byte chunks, each once the screen connection's queue is
  // empty; may wait (it gives up when the connection closes or the core
  // shuts down).
  bool SendChunkedBlob(std::span<const uint8_t> data, bool isPicture);
  bool SendSubtitleControl(uint8_t windowSlot, const std::string& name, uint8_t flag);
  bool SendChairmanReply(const std::string& name, uint8_t answer);
  bool SendSpeakReply(const std::string& name);
  bool SendChairmanVideoSync(const std::string& name, uint8_t medium, uint8_t on);
  bool SendVideoUnsubscribe(const std::string& name);
  // The subscription of a video window that opens a member's video.
  bool SendVideoSubscribe(const std::string& name);
  bool SendOwnVideoRequest(const std::string& target, const std::string& nameB, uint8_t open);
  // The configured DIZ routes this client through the slave DIZ again.
  bool SendSlaveDiz();
  // Asks the server to move this session to `room` (105 with the typed
  // room password, GBK) on the control connection; the answer is a 105.
  bool SendRoomChange(int room, const std::string& roomPasswordGbk);
  // Asks for the room list (46); its entries come back as control records.
  bool SendRoomListRequest();
  // The name and session token again (104): after the server moved the
  // session, it is in the new room only once registered there.
  bool SendRegistration();
  // One message on the peer-to-peer connection (the file transfer's).
  bool SendPeerMessage(std::span<const uint8_t> message);
  // Closes the peer-to-peer connection (a transfer ended).
  void ClosePeerConnection();
  // A record that another layer built (file, screen and whiteboard
  // records), as it is, on the connection named.
  bool SendRecord(Link link, std::span<const uint8_t> record, bool wait = true);
  // Whether the connection named exists now (it may close at any time).
  bool HasLink(Link link) const;
  // The fields of a 76-byte control record, in the record's order; every
  // byte not named is the initialiser's.
  struct ControlFields {
    bool room = false;    // byte 42 = the room number
    bool zeroed = false;  // byte 0 = 0 (writers that zero the whole record)
    uint8_t flagA = 0;
    int32_t value = 0;
    std::string nameA = {};
    uint8_t p40 = 0, p41 = 0, p43 = 0;
    std::string nameB = {};
  };
  bool SendControl(ControlType type, const ControlFields& fields) { return sendControl(type, fields); }
  bool SendControl(const ControlPacket& packet) { return sendControl(packet); }

  // --- What the window, the media engine and tests read.
  uint32_t AudioQueuedDatagrams() const;
  // Datagrams queued on the connection named and not yet transmitted.
  uint32_t QueuedDatagrams(Link link) const { return socketOf(link).QueuedDatagrams(); }
  uint32_t VideoQueuedDatagrams() const;
  bool VideoConnected() const { return m_videoConnected.load(); }
  bool RegistrationRefused() const { return m_refused.load(); }
  // Reconnect threads started so far, per kind (video, audio, screen).
  uint32_t ReconnectsStarted(Channel channel) const;
  // The last page image sent, kept for newcomers; forgotten (a closed
  // document).
  std::vector<uint8_t> SharedImage() const;
  void ClearSharedImage();
  // Sends the last page image again in the kind it was sent with, on a thread of its own
  // (the chunks wait for the screen connection's queue) unless one is under
  // way. False when none is kept.
  bool ResendSharedImage();

 private:
  enum class Receiver { Audio, Video, Screen, File, Peer };

  // Window side.
  void registerHandlers();
  void postTask(std::function<void()> task);
  void postStatus(int pane, const std::string& text);
  void postScreenStatus(const std::string& text);
  void postSystemMessage(const std::string& text);
  void postStartupStep(int step);
  void applyStatus(const std::string& text);
  void onRegistrationRefused();
  void onControlReconnected();

  // Threads.
  void controlThread(std::stop_token stop);
  void startReceiver(Receiver kind, SocketRef socket, bool helloOnConnect);
  void receiveLoop(Receiver kind, SocketRef socket, bool helloOnConnect, bool connected,
                   std::stop_token stop);
  void onReceiverConnected(Receiver kind, const SocketRef& socket, bool hello);
  void onReceiverLost(Receiver kind, const SocketRef& socket, bool wasConnected);
  // The channel's status text and its system message.
  void postChannelState(Receiver kind, bool connected);
  // False: the connection is to be cut (a peer that broke the rules).
  bool deliver(Receiver kind, const uint8_t* message, size_t size);
  void handleAudioMessage(const uint8_t* message, size_t size);
  void handleVideoMessage(const uint8_t* message, size_t size);
  void startVideoSend(SocketRef socket);
  void videoSendThread(SocketRef socket, std::stop_token stop);
  bool sendVideoFrame(const CameraFrame& frame, const SocketRef& socket, std::vector<uint8_t>& record);
  void startPeerTransfer(bool offering, const FilePacket& packet);
  // `wireName`: the offered file name as on the wire.
  void peerThread(bool offering, sockaddr_in peer, uint32_t connectionId, std::string wireName,
                  std::stop_token stop);
  // One message of the peer connection; false cuts it.
  bool peerMessage(const uint8_t* message, size_t size);
  // A request to send a file (38) goes out on the video connection.
  void notePeerRequest(std::span<const uint8_t> record);
  void audioReconnectThread(std::stop_token stop);
  void videoReconnectThread(std::stop_token stop);
  void screenReconnectThread(std::stop_token stop);
  void reannounceThread(std::stop_token stop);
  bool reconnectAudioChannel(std::stop_token stop);
  bool reconnectVideoChannel(std::stop_token stop);
  bool reconnectScreenChannel(std::stop_token stop);
  // Subscribes again to every stream of `kind`: the chairman synchronises
  // it for the room, a member switches it on and subscribes.
  void resubscribe(Subscription kind, uint8_t medium,
                   const std::function<void(const std::string&)>& subscribe);
  // Opens `link` afresh and connects its main connection to the connect
  // address; waits for the outcome. An empty ref on failure.
  SocketRef reconnectLink(ChannelLink& link, uint16_t port, std::stop_token stop);

  // Records.
  sockaddr_in mediaAddress(uint16_t port) const;
  SocketRef fileSocket() const;
  SocketRef socketOf(Link link) const;
  bool sendHello(Receiver kind, const SocketRef& socket);
  bool sendControl(const ControlPacket& packet);
  bool sendControl(ControlType type, const ControlFields& fields);
  bool chairmanOnlyPtz();
  uint8_t viewSyncPanes(int code) const;
  bool sendMediaHeader(const ChannelLink& link, const MediaHeader& header);
  bool sendNamedHeader(const ChannelLink& link, uint8_t op, uint8_t kind, const std::string& name,
                       uint8_t flagA = 0);
  ControlPacket controlRecord(uint8_t type, bool room) const;
  uint8_t panesByte() const;  // 1 with the small video panes open, else 3
  std::string ownName() const { return m_state.UserName(); }

  ui::MessageWindow& m_window;
  WindowEffects& m_effects;
  CLogFile& m_log;
  ChannelHandlers* m_handlers = nullptr;
  AudioReceiver* m_audioReceiver = nullptr;
  CameraSource* m_camera = nullptr;
  MeetingState m_state;
  std::unique_ptr<MeetingDispatcher> m_dispatcher;
  ChannelHandlers& handlers();
  TrafficStatistics m_stats;
  const std::chrono::milliseconds m_peerQuestionWait;
  ReceiveStatistics m_receiveStats;

  // Written by ConnectToDiz before any thread starts, read-only afterwards.
  ConferenceSettings m_settings;
  sockaddr_in m_serverControl{};
  bool m_slaveMedia = false;  // the media go to a slave DIZ
  std::unique_ptr<ControlRegistration> m_registration;
  bool m_connected = false;
  bool m_networkStarted = false;
  bool m_inControlRecord = false;  // window thread: a control record's handler runs

  ChannelLink m_controlLink, m_audioLink, m_videoLink, m_screenLink;
  std::atomic<bool> m_fileOwnConnection{false};  // the file channel is the screen link's second
  sys::Mutex m_fileChannelLock;                  // one ConnectFileChannel at a time

  // Threads (in the order the shut-down joins them).
  ThreadSlot m_audioReconnect, m_videoReconnect, m_screenReconnect, m_reannounce, m_imageResend;
  ThreadSlot m_videoSend, m_videoReceive, m_screenReceive, m_fileReceive, m_audioReceive, m_peer;
  ThreadSlot m_controlThread;

  sys::Mutex m_shutdownLock;
  std::atomic<bool> m_stopping{false};
  std::atomic<bool> m_refused{false};
  std::atomic<bool> m_videoConnected{false};
  std::atomic<bool> m_slaveRouteOwed{false};  // a control tick asked to re-route through the slave
  std::atomic<uint32_t> m_reconnects[3] = {0, 0, 0};
  std::atomic<int32_t> m_videoSequence{0};
  std::atomic<bool> m_videoSendPaused{false};
  std::atomic<int64_t> m_reannounceAt{0};  // steady-clock ms

  mutable sys::Mutex m_dataLock;  // guards the one below
  std::vector<uint8_t> m_sharedImage GUARDED_BY(m_dataLock);
  // The kind it was sent with: JPEG (11) or GIF (12).
  bool m_sharedImagePicture GUARDED_BY(m_dataLock) = true;

  // The peer thread's own: what its connection may still bring.
  struct PeerSide {
    PeerReceipt* receipt = nullptr;  // receiving an accepted offer
    bool answered = false;           // offering: the answer came
  };
  PeerSide m_peerSide;
  // When this client last asked to send a file (steady-clock ms, 0: no
  // request waits for its answer).
  std::atomic<int64_t> m_peerRequestAt{0};
};
