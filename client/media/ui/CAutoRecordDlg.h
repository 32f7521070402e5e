// The automatic recording's dialog "自动录制设置" (template 322), run
// modally from "自动录像设置" (33116): the folder the recordings go to and
// which recording, the screen's or the local video's, starts by itself
// after the next start-up. The two boxes exclude each other and their keys
// are written the moment they change, whatever closes the dialog. A chosen
// folder holds for the window at once (with a separator at its end) and is
// written to the settings only by "确定", which refuses an automatic
// recording without a folder ("录制路径不能为空"). Window thread.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace recording {

class RecordingFrame;

class CAutoRecordDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAutoRecordDlg(RecordingFrame& frame, QWidget* parent = nullptr);

  QLineEdit* m_folder;      // 1250
  QPushButton* m_browse;    // 1249
  QCheckBox* m_screenAuto;  // 1099
  QCheckBox* m_localAuto;   // 1100
  QPushButton* m_ok;        // 1
  QPushButton* m_cancel;    // 2

  void OnScreenAutoClicked();
  void OnLocalAutoClicked();
  void OnBrowse();
  void OnOK();

  // `folder` with a separator at its end (unchanged when it has one or is
  // empty).
  static std::string WithSeparator(std::string folder);

 private:
  // Box `screen` (or the local one) ticked or not: its key and flag follow
  // it, ticked it clears the other.
  void choose(bool screen, bool ticked);
  void setFlags(int screen, int local);

  RecordingFrame& m_frame;
};

}  // namespace recording
