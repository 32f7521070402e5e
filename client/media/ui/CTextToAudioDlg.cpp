#include "client/media/ui/CTextToAudioDlg.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/media/audio/AudioEngine.h"
#include "client/media/audio/InputModeChoice.h"
#include "client/media/speech/CTextToSpeech.h"
#include "client/settings/CClientSettings.h"
#include "kernel/CZqKernel_String.h"
#include "ui/Prompter.h"

CTextToAudioDlg::CTextToAudioDlg(CTextToSpeech& job, AudioEngine& engine, CClientSettings& settings,
                                 ui::Prompter& prompter, SystemMessage systemMessage, QWidget* parent)
    : QDialog(parent),
      m_job(job),
      m_engine(engine),
      m_settings(settings),
      m_prompter(prompter),
      m_systemMessage(std::move(systemMessage)) {
  setObjectName("342");
  setWindowTitle("实时文字转音频");
  if (m_settings.GetIsTextToAudio() == 0) m_settings.SetIsTextToAudio(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_text = new QPlainTextEdit(this));
  m_text->setObjectName("1254");
  m_text->setTabChangesFocus(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_convert = new QPushButton(kConvertText, this));
  m_convert->setObjectName("1000");
  buttons->addWidget(m_close = new QPushButton("关闭", this));
  m_close->setObjectName("1078");
  layout->addLayout(buttons);
  m_timer.setInterval(kTimerMs);
  connect(&m_timer, &QTimer::timeout, this, &CTextToAudioDlg::onTimer);
  connect(m_convert, &QPushButton::clicked, this, &CTextToAudioDlg::OnConvert);
  connect(m_close, &QPushButton::clicked, this, &QDialog::close);
}

void CTextToAudioDlg::OnConvert() {
  // "停止" stops whatever the box holds now; the next tick finishes the
  // speech.
  if (m_job.Speaking()) {
    m_job.SetSpeaking(false);
    m_job.Purge();
    m_convert->setText(kConvertText);
    return;
  }
  const std::string text = m_text->toPlainText().toStdString();
  if (text.empty()) {
    m_prompter.Inform("提示", kEmpty);
    return;
  }
  // The mode found at the start is the one the end restores (a speech
  // stopped and not yet finished by the timer keeps the one it found); the
  // microphone alone gives way to the computer's sound, which carries the
  // speech.
  if (!m_timer.isActive()) m_savedMode = m_engine.InputMode();
  if (m_engine.InputMode() == 0)
    ChooseInputMode(m_engine, m_settings, 1, [this](const char* t) {
      if (m_systemMessage) m_systemMessage(t);
    });
  m_job.SetText(CZqKernel_String::UTF82AnsiLossy(text));
  m_timer.start();
  m_job.Speak();
  m_convert->setText(kStopText);
}

void CTextToAudioDlg::onTimer() {
  // Only a voice that exists is asked; without one, a speech whose worker
  // has ended failed.
  if (!m_job.IsDone()) return;
  finish(m_job.HasVoice() ? kFinished : kFailed);
}

void CTextToAudioDlg::finish(const char* box) {
  restoreMode();
  m_timer.stop();
  m_job.SetSpeaking(false);
  m_convert->setText(kConvertText);
  m_prompter.Inform("提示", box);
}

void CTextToAudioDlg::restoreMode() {
  // A mode the input still has needs no change.
  if (m_engine.InputMode() == m_savedMode) return;
  ChooseInputMode(m_engine, m_settings, m_savedMode, [this](const char* t) {
    if (m_systemMessage) m_systemMessage(t);
  });
}
