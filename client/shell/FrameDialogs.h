// The main window's dialogs that other parts build, made through one
// factory: each part registers the maker of its dialog, the window opens it
// by its id. A kept dialog is made once and shown again; a run dialog is
// made anew each time and deleted when it closes. Without a maker nothing
// opens.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>

enum class FrameDialog {
  VoteList,             // 32978
  Voting,               // 32980
  SignIn,               // 33124, kept
  PeerToPeer,           // 33110, a new one each time
  InstantNotice,        // 33037
  MeetingParameters,    // 33063
  RoomContent,          // 33027, kept
  SuperAdminLogin,      // 33004
  DeptAdminSheet,       // 1271
  SuperAdminSheet,      // 1257
  PtzSettings,          // 32934
  RegionCapture,        // 32975 and CTRL+ALT+W
  Movie,                // 33010, kept
  MovieDisplay,         // the movie's picture (1259), kept
  Music,                // 33008, kept
  RecordPlayback,       // 33013, kept
  FileShare,            // 32946 and 33131, kept
  RecordScreen,         // 32996
  RecordBar,            // the recording bar, kept
  AudioSettings,        // 32913
  VideoSettings,        // 32911
  VirtualBackground,    // 33144
  HotKeySettings,       // 33142
  Onvif,                // 33108
  Banner,               // 32977
  PersonalNotes,        // 33133, kept
  LocalPermissions,     // 33139, kept
  TextToSpeech,         // 33137, kept
  SpeechToText,         // 33135, kept
  TimerWindow,          // 33127, kept
  ChangePassword,       // 33094
  WaitingRoom,          // 33146
  AutoRecord,           // 33116
  About,                // 32897
  RemoteVideoSettings,  // 33023, kept
  RemoteAudioSettings,  // 33025, kept
  ReceiveStatistics,    // 33112
  ScreenSource,         // 33049, the sharing source (its maker comes with the source dialog)
};

class FrameDialogs {
 public:
  using Maker = std::function<QWidget*(QWidget* owner)>;

  void SetMaker(FrameDialog id, Maker make) { m_makers[id] = std::move(make); }
  bool HasMaker(FrameDialog id) const { return m_makers.count(id) != 0; }
  // The kept dialog (made on first use), shown and raised; null without a
  // maker.
  QWidget* Show(FrameDialog id, QWidget* owner);
  // A new dialog, deleted when it closes, shown window-modal (or modeless);
  // null without a maker.
  QWidget* Run(FrameDialog id, QWidget* owner, bool modal = true);
  // The kept dialog while it exists (made and not deleted), or the last run
  // one while it is open.
  QWidget* Find(FrameDialog id) const;
  // Made (not shown) when it does not exist yet.
  QWidget* Make(FrameDialog id, QWidget* owner);

 private:
  std::map<FrameDialog, Maker> m_makers;
  std::map<FrameDialog, QPointer<QWidget>> m_open;
};
