// The speech-to-text dialog of the local recogniser (template 347), opened
// instead of the service's when the program folder holds a local model:
// the shared controls of AsrDialog only. Its start runs the same
// recognition library without credentials.
#pragma once

#include "client/media/ui/AsrDialog.h"

class CASRLocalDlg : public AsrDialog {
  Q_OBJECT

 public:
  CASRLocalDlg(SpeechToText& speech, ui::Prompter& prompter, QWidget* parent = nullptr);

 protected:
  bool takeCredentials(std::optional<SpeechToText::Credentials>& out) override {
    out.reset();
    return true;
  }
};
