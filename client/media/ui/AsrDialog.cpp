#include "client/media/ui/AsrDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QUrl>

#include "ui/Prompter.h"

AsrDialog::AsrDialog(SpeechToText& speech, ui::Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_speech(speech), m_prompter(prompter) {
  setWindowTitle(kCaption);
  m_openFile = [](const std::string& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  };
  m_source = new QComboBox(this);
  m_source->setObjectName("1249");
  m_source->addItems({"本地语音及接收的语音", "仅本地语音"});
  m_source->setCurrentIndex(0);
  m_subtitles = new QCheckBox("文字显示在本地视频的横幅", this);
  m_subtitles->setObjectName("1098");
  m_start = new QPushButton(kStartText, this);
  m_start->setObjectName("1");
  m_start->setDefault(true);
  m_openTranscript = new QPushButton("打开转录的文本文件", this);
  m_openTranscript->setObjectName("1000");
  connect(m_start, &QPushButton::clicked, this, &AsrDialog::OnStartStop);
  connect(m_openTranscript, &QPushButton::clicked, this, &AsrDialog::OnOpenTranscript);
}

void AsrDialog::addSharedControls(QGridLayout* grid, int row) {
  grid->addWidget(new QLabel("语音选择", this), row, 0);
  grid->addWidget(m_source, row, 1);
  grid->addWidget(m_subtitles, row + 1, 0, 1, 2);
  grid->addWidget(m_start, row + 2, 0);
  grid->addWidget(m_openTranscript, row + 2, 1);
}

void AsrDialog::OnStartStop() {
  if (m_running) {
    m_speech.Stop();
    m_start->setText(kStartText);
    m_running = false;
    close();
    return;
  }
  std::optional<SpeechToText::Credentials> credentials;
  if (!takeCredentials(credentials)) return;
  std::string why;
  if (!m_speech.Start(credentials ? &*credentials : nullptr, m_source->currentIndex(),
                      m_subtitles->isChecked(), &why)) {
    m_prompter.Warn("提示", why);
    return;
  }
  m_start->setText(kStopText);
  m_running = true;
  close();
}

QWidget* AsrDialog::firstControl() const { return m_source; }

void AsrDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  (m_running ? m_start : firstControl())->setFocus();
}

void AsrDialog::OnOpenTranscript() { m_openFile(m_speech.TranscriptPath()); }
