// The window's own timers (the core handles its reconnect, file-channel and
// statistics timers first): the three one-shots after start-up, the
// sign-in count-down, and the ticks whose owners later parts register.
#include "client/settings/CClientSettings.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "ui/MessageWindow.h"

void CVideoConferenceMainFrame::onTimer(uint32_t timerId) {
  auto owner = [&] {
    if (auto it = m_timerOwners.find(timerId); it != m_timerOwners.end() && it->second) it->second();
  };
  switch (timerId) {
    case kAutoScreenRecordTimer:
    case kAutoLocalRecordTimer:
      m_window.KillTimer(timerId);
      owner();  // the recordings start the automatic recording
      return;
    case kSplitSyncTimer:
      m_window.KillTimer(timerId);
      m_window.Send(wm::kChairmanSplitSync);
      return;
    default:
      owner();  // polling (1241), the sign-in's count-down (1273), voice activation (1349)
      return;
  }
}

void CVideoConferenceMainFrame::RunStartupActions() {
  if (m_media.autoRecordScreen && !m_media.recordScreenPath.empty() && m_recordingAllowed != 0) {
    m_window.SetTimer(kAutoScreenRecordTimer, kStartupActionDelay);
    PostSystemMessage("5秒钟开始自动录制屏幕视频");
  }
  if (m_media.autoRecordLocalVideo && !m_media.recordLocalVideoPath.empty() && m_recordingAllowed != 0) {
    m_window.SetTimer(kAutoLocalRecordTimer, kStartupActionDelay);
    PostSystemMessage("5秒钟开始自动录制本地视频");
  }
  // The stored network camera comes with the camera.
  // The whiteboard shows again (15011) once the steps above ran.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (m_whiteboard) m_whiteboard->Reshow();
      },
      Qt::QueuedConnection);
  if (!m_cameraAllowed) PostSystemMessage("已经设置了禁止摄像头权限，将不读取摄像头数据");
  if (!m_screenShareAllowed) PostSystemMessage("已经设置了禁止屏幕共享权限");
  if (!m_documentsAllowed) PostSystemMessage("已经设置了禁止协同文档权限");
  if (!m_microphoneAllowed) {
    PostSystemMessage("已经设置关闭麦克风权限，将不读取麦克风数据");
  } else {
    const int source = m_media.screenAudioMode;
    if (source == 1)
      PostSystemMessage("提示：音频输入正在使用电脑音频输入，如需麦克风音频，请在音频设置里面设置麦克风输入");
    else if (source == 2)
      PostSystemMessage(
          "提示：音频输入正在使用麦克风、电脑音频同时输入，如需单独的麦克风音频，请在音频设置里面设置麦克风输"
          "入");
    if (!m_audioDeviceOk)
      PostSystemMessage(
          "设备错误提示：音频设备打开失败，请检查音频的输入输出设备是否正常，杀毒软件有可能会屏蔽音频输入设"
          "备");
  }
  if (m_core->State().IsChairman() && m_settings.GetIsFPSend() != 0) {
    PostSystemMessage(
        "按之前的设置，5秒后启用分屏屏幕同步，如要取消：请在视频分屏右键后取消分屏屏幕同步勾选");
    m_window.SetTimer(kSplitSyncTimer, kStartupActionDelay);
  }
}
