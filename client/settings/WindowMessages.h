// The window messages of the client: the ids its threads and dialogs send
// or post to the main frame and the login dialogs (through ui::MessageWindow).
// Posted messages carry their text or bytes as the payload, which the
// handler owns; sent messages from other threads are sends that the
// sender's stop can cancel.
#pragma once

#include <cstdint>

namespace wm {

constexpr uint32_t kUser = 1024;  // WM_USER
constexpr uint32_t kApp = 32768;  // WM_APP

// Main frame.
constexpr uint32_t kShowNoticeText = kUser + 207;              // 1231, text, with the notice sound
constexpr uint32_t kTrayNotify = kUser + 209;                  // 1233
constexpr uint32_t kControlChannelLost = kUser + 220;          // 1244
constexpr uint32_t kShowMessageBox = kUser + 221;              // 1245, text
constexpr uint32_t kShowProgress = kUser + 223;                // 1247
constexpr uint32_t kApplyLayoutModel = kUser + 227;            // 1251, wParam model 101-115
constexpr uint32_t kSpeakerLevel = kUser + 229;                // 1253, posted, wParam peak level
constexpr uint32_t kMicrophoneLevel = kUser + 230;             // 1254, posted, wParam peak level
constexpr uint32_t kSuperAdminManagement = kUser + 233;        // 1257
constexpr uint32_t kScreenViewSize = kUser + 234;              // 1258, wParam width, lParam height
constexpr uint32_t kShowMovieWindow = kUser + 235;             // 1259
constexpr uint32_t kStreamingOffer = kUser + 236;              // 1260, wParam 0 stream / 1 music
constexpr uint32_t kForcedClose = kUser + 237;                 // 1261
constexpr uint32_t kRemoteVideoSettingsRequest = kUser + 238;  // 1262, requester name
constexpr uint32_t kStopNetworkCameraRequest = kUser + 239;    // 1263
constexpr uint32_t kRemoteAudioSettingsRequest = kUser + 240;  // 1264, requester name
constexpr uint32_t kShowInstantNotice = kUser + 244;           // 1268
constexpr uint32_t kSpeakRequest = kUser + 245;                // 1269
constexpr uint32_t kRestoreFromTray = kUser + 246;             // 1270, a later start of the program
constexpr uint32_t kDeptAdminManagement = kUser + 247;         // 1271
constexpr uint32_t kCreateRecordPlayer = kUser + 250;          // 1274
constexpr uint32_t kSignInNotice = kUser + 251;                // 1275
constexpr uint32_t kChairmanRequest = kUser + 252;             // 1276
constexpr uint32_t kScreenShareStarted = kUser + 253;          // 1277
constexpr uint32_t kScreenShareStopped = kUser + 254;          // 1278
constexpr uint32_t kAsrText = kUser + 255;                     // 1279, text
constexpr uint32_t kAsrSubtitle = kUser + 256;                 // 1280, text
constexpr uint32_t kControlReconnected = kUser + 305;          // 1329
constexpr uint32_t kIpCameraStopped = kUser + 306;             // 1330
constexpr uint32_t kGrantSpeak = kUser + 309;                  // 1333, requester name
constexpr uint32_t kScreenChannelStatus = kUser + 311;         // 1335, status text
constexpr uint32_t kScreenCaptureReset = kUser + 312;          // 1336
constexpr uint32_t kChairmanSplitSync = kUser + 315;           // 1339
constexpr uint32_t kScreenChannelFileMessage = kUser + 317;    // 1341, posted, the record's bytes
constexpr uint32_t kUserLoggedIn = kUser + 318;                // 1342, user name
constexpr uint32_t kUserLoggedOut = kUser + 319;               // 1343, user name
constexpr uint32_t kShowMaximized = kUser + 321;               // 1345
constexpr uint32_t kSystemMessage = kUser + 322;               // 1346, posted, text
constexpr uint32_t kSpeakingText = kUser + 324;                // 1348, posted, text
constexpr uint32_t kControlMessage = kUser + 326;              // 1350, one control record (sent)
constexpr uint32_t kSendPlaybackNotice = kUser + 327;          // 1351
constexpr uint32_t kGrantChairman = kUser + 328;               // 1352
constexpr uint32_t kRequestStreamFrom = kUser + 329;           // 1353
constexpr uint32_t kStartNextDownload = kUser + 331;           // 1355
constexpr uint32_t kQueueDownload = kUser + 332;               // 1356
constexpr uint32_t kFileShareProgress = kUser + 333;           // 1357, wParam step 1-5
constexpr uint32_t kCannotWriteFile = kUser + 334;             // 1358
constexpr uint32_t kStartDevices = kApp + 27;                  // 32795
constexpr uint32_t kPopupNotify = kUser + 9037;                // 10061
constexpr uint32_t kDockingPaneNotify = kUser + 9901;          // 10925
constexpr uint32_t kSetStatusText = 0x00A5;                    // WM_NCRBUTTONUP: wParam pane id, text
constexpr uint32_t kTimer = 0x0113;                            // WM_TIMER

// Login dialog, waiting dialog, splash, whiteboard.
constexpr uint32_t kLoginShowText = 1010;
constexpr uint32_t kLoginNewVersion = 2009;         // posted by the version check: ask for the update
constexpr uint32_t kWaitingAdmitted = kUser + 258;  // 1282
constexpr uint32_t kWaitingRefused = kUser + 259;   // 1283
constexpr uint32_t kSplashStep = kUser + 320;       // 1344
constexpr uint32_t kSlateReshow = 15011;

}  // namespace wm
