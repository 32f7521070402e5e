// The choice of what to share when asking to speak: audio (always), video,
// screen or documents (one of the two). "申请" hands the choice on and
// closes; "取消" closes.
//
// Threads: the window thread only.
#pragma once

#include <QDialog>
#include <functional>

#include "client/protocol/SpeakRequestRules.h"

class QCheckBox;

class CSelShareTypeDlg : public QDialog {
 public:
  explicit CSelShareTypeDlg(std::function<void(const speakrequest::Choice&)> ask, QWidget* parent = nullptr);

  speakrequest::Choice Choice() const;
  QCheckBox* Audio() const { return m_audio; }
  QCheckBox* Video() const { return m_video; }
  QCheckBox* Screen() const { return m_screen; }
  QCheckBox* Document() const { return m_document; }
  // "申请".
  void accept() override;

 private:
  std::function<void(const speakrequest::Choice&)> m_ask;
  QCheckBox* m_audio = nullptr;
  QCheckBox* m_video = nullptr;
  QCheckBox* m_screen = nullptr;
  QCheckBox* m_document = nullptr;
};
