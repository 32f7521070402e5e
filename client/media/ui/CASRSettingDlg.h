// The speech-to-text dialog of the recognition service (template 341):
// the service's three credentials (the key in a password box), read from
// Client.ini when the dialog is made and saved at each start, and the
// shared controls of AsrDialog. A start with an empty credential is
// refused with "请填完整三项数据".
#pragma once

#include "client/media/ui/AsrDialog.h"

class CClientSettings;
class QLineEdit;

class CASRSettingDlg : public AsrDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIncomplete = "请填完整三项数据";

  CASRSettingDlg(SpeechToText& speech, CClientSettings& settings, ui::Prompter& prompter,
                 QWidget* parent = nullptr);

  QLineEdit* m_appid;      // 1266
  QLineEdit* m_secretId;   // 1267
  QLineEdit* m_secretKey;  // 1268

 protected:
  bool takeCredentials(std::optional<SpeechToText::Credentials>& out) override;
  QWidget* firstControl() const override;
};
