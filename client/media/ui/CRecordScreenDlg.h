// The screen recording's dialog "全屏录制" (template 242), run modally from
// "开始录制" (32996): the frame rate ("10" to "12" frames a second, "10"
// first) and the bit rate ("100" to "800" kb/s, "600" first) of the
// screen capture, and "录制", which stops a screen recording that runs or
// else starts one; the dialog closes either way once the start has its
// answer. "停止" does nothing. Minimised, it hides. Window thread.
#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;

namespace recording {

class RecordingFrame;

class CRecordScreenDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CRecordScreenDlg(RecordingFrame& frame, QWidget* parent = nullptr);

  QComboBox* m_frameRate;  // 1021
  QComboBox* m_bitRate;    // 1036
  QPushButton* m_record;   // 1000
  QPushButton* m_stop;     // 1078

  void OnRecord();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  RecordingFrame& m_frame;
  bool m_starting = false;  // a start waits for its answer
};

}  // namespace recording
