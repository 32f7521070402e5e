// "视频设置": the local camera's device, resolution, frame rate, bit-rate
// limit, quality, decoding mode, mirror, enhancement and MJPG capture. It
// opens on what the main window uses now; "确定" writes every value to
// Client.ini and the main window and has the capture made again when
// something that matters to it changed. The decoding mode applies as soon
// as it is chosen. The device list keeps the enumeration's order, so the
// device number names the camera chosen.
#pragma once

#include <QDialog>

#include "client/localsettings/VideoSettingRules.h"

class CClientSettings;
class LocalSettingsFrame;
class QCheckBox;
class QComboBox;
class QSlider;

class CVideoSettingDlg : public QDialog {
 public:
  // Control ids.
  static constexpr int kDevice = 1035, kResolution = 1036, kFrameRate = 1021, kBitRate = 1131,
                       kDecoding = 1153, kMjpeg = 1252, kMirror = 1100, kEnhancement = 1099, kQuality = 1174,
                       kCodec = 1087, kTransport = 1088, kPriority = 1152, kLimit = 1098;

  CVideoSettingDlg(LocalSettingsFrame& frame, CClientSettings& settings, QWidget* parent = nullptr);

  QComboBox* Combo(int id) const;
  QCheckBox* Check(int id) const;
  QSlider* Quality() const { return m_quality; }
  const videosettings::Opening& Opening() const { return m_opening; }
  // "确定": applies and closes.
  void OnOK();

 private:
  void open();
  void onBitRate(int index);
  void onPriority(int index);
  void onDecoding(int index);
  videosettings::Controls controls() const;

  LocalSettingsFrame& m_frame;
  CClientSettings& m_settings;
  videosettings::Opening m_opening;
  QComboBox *m_device = nullptr, *m_resolution = nullptr, *m_frameRate = nullptr, *m_bitRate = nullptr,
            *m_decoding = nullptr, *m_codec = nullptr, *m_transport = nullptr, *m_priority = nullptr;
  QCheckBox *m_mjpeg = nullptr, *m_mirror = nullptr, *m_enhancement = nullptr, *m_limit = nullptr;
  QSlider* m_quality = nullptr;
};
