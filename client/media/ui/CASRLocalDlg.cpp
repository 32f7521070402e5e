#include "client/media/ui/CASRLocalDlg.h"

#include <QGridLayout>

CASRLocalDlg::CASRLocalDlg(SpeechToText& speech, ui::Prompter& prompter, QWidget* parent)
    : AsrDialog(speech, prompter, parent) {
  setObjectName("347");
  addSharedControls(new QGridLayout(this), 0);
}
