#include "client/media/ui/CAudioSettingDlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cstring>

#include "audioproc/EchoboxLoader.h"
#include "client/media/audio/AudioEngine.h"
#include "client/media/audio/CTickPacer.h"
#include "client/media/audio/InputModeChoice.h"
#include "client/media/ui/IOwnMediaPanel.h"
#include "client/settings/CClientSettings.h"
#include "client/settings/WindowMessages.h"
#include "ui/MessageWindow.h"

namespace {

constexpr const char* kMicTesting = "正在麦克风测试，请稍后再点击";
constexpr const char* kSpeakerTesting = "正在扬声器测试，请稍后再点击";
constexpr const char* kMicTestingClose = "正在麦克风测试，请稍后再关闭";
constexpr const char* kSpeakerTestingClose = "正在扬声器测试，请稍后再关闭";
constexpr const char* kSwitchToMic =
    "当前音频输入是电脑音频，麦克风不能输入数据，请问是否把音频输入切换到麦克风输入?";

// The samples of a WAV file: the data chunk when the header names one,
// else everything after the canonical 44-byte header.
QByteArray WavSamples(const QByteArray& file) {
  if (file.size() >= 12 && file.startsWith("RIFF") && file.mid(8, 4) == "WAVE") {
    qsizetype at = 12;
    while (at + 8 <= file.size()) {
      uint32_t size = 0;
      std::memcpy(&size, file.constData() + at + 4, 4);
      if (file.mid(at, 4) == "data") return file.mid(at + 8, std::min<qsizetype>(size, file.size() - at - 8));
      at += 8 + qsizetype(size) + (size & 1);
    }
  }
  return file.size() > 44 ? file.mid(44) : QByteArray();
}

}  // namespace

CAudioSettingDlg::CAudioSettingDlg(AudioEngine& engine, CClientSettings& settings, ui::MessageWindow* window,
                                   IOwnMediaPanel* panel, QWidget* parent)
    : QDialog(parent), m_engine(engine), m_settings(settings), m_window(window), m_panel(panel) {
  setWindowTitle("音频设置");
  m_notice = [this](const QString& text) { QMessageBox::information(this, "提示", text); };
  m_ask = [this](const QString& text) {
    QMessageBox box(QMessageBox::Question, "提示", text, QMessageBox::Yes | QMessageBox::No, this);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    return box.exec() == QMessageBox::Yes;
  };
  m_restartDevices = [this] { m_engine.RestartAudioDevices(); };
  m_soundTestPath =
      QString::fromStdString((echobox::EchoboxLoader::ProgramFolder() / "sound_test.wav").string());

  auto* layout = new QVBoxLayout(this);
  auto* mic = new QGroupBox("麦克风设置", this);
  auto* micGrid = new QGridLayout(mic);
  micGrid->addWidget(new QLabel("输入设备"), 0, 0);
  micGrid->addWidget(m_inputDevices = new QComboBox(mic), 0, 1, 1, 2);
  micGrid->addWidget(new QLabel("音频输入设置"), 1, 0);
  micGrid->addWidget(m_inputMode = new QComboBox(mic), 1, 1, 1, 2);
  micGrid->addWidget(m_ns = new QCheckBox("噪声消除", mic), 2, 0);
  micGrid->addWidget(m_aec = new QCheckBox("回声抑制", mic), 2, 1);
  micGrid->addWidget(m_agc = new QCheckBox("自动增益", mic), 2, 2);
  micGrid->addWidget(m_micTest = new QPushButton("麦克风测试", mic), 3, 0);
  micGrid->addWidget(m_micLevel = new QProgressBar(mic), 3, 1, 1, 2);
  micGrid->addWidget(new QLabel("音   量"), 4, 0);
  micGrid->addWidget(m_micVolume = new QSlider(Qt::Horizontal, mic), 4, 1, 1, 2);
  micGrid->addWidget(new QLabel("请点击麦克风测试并说话，同时听播放声音"), 5, 0, 1, 3);
  layout->addWidget(mic);
  auto* spk = new QGroupBox("扬声器设置", this);
  auto* spkGrid = new QGridLayout(spk);
  spkGrid->addWidget(new QLabel("输出设备"), 0, 0);
  spkGrid->addWidget(m_outputDevices = new QComboBox(spk), 0, 1, 1, 2);
  spkGrid->addWidget(new QLabel("声音缓冲区大小"), 1, 0);
  spkGrid->addWidget(m_bufferSize = new QComboBox(spk), 1, 1, 1, 2);
  spkGrid->addWidget(m_speakerTest = new QPushButton("扬声器测试", spk), 2, 0);
  spkGrid->addWidget(m_speakerLevel = new QProgressBar(spk), 2, 1, 1, 2);
  spkGrid->addWidget(new QLabel("音   量"), 3, 0);
  spkGrid->addWidget(m_speakerVolume = new QSlider(Qt::Horizontal, spk), 3, 1, 1, 2);
  spkGrid->addWidget(new QLabel("请点击扬声器测试，并听播放的声音"), 4, 0, 1, 3);
  layout->addWidget(spk);
  // Kept, as ever, but never shown.
  m_codec = new QComboBox(this);
  m_quality = new QComboBox(this);
  m_vad = new QCheckBox("静音检测", this);
  m_lowBandwidth = new QCheckBox("低带宽", this);
  for (QWidget* w : std::initializer_list<QWidget*>{m_codec, m_quality, m_vad, m_lowBandwidth}) w->hide();
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton("确定", QDialogButtonBox::AcceptRole);
  buttons->addButton("取消", QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &CAudioSettingDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CAudioSettingDlg::reject);

  m_micTimer.setInterval(60);
  connect(&m_micTimer, &QTimer::timeout, this, &CAudioSettingDlg::micTestTick);
  onInitDialog();
  connect(m_inputDevices, qOverload<int>(&QComboBox::activated), this, [this] { onDeviceChosen(true); });
  connect(m_outputDevices, qOverload<int>(&QComboBox::activated), this, [this] { onDeviceChosen(false); });
  connect(m_inputMode, qOverload<int>(&QComboBox::activated), this, &CAudioSettingDlg::onInputMode);
  connect(m_micTest, &QPushButton::clicked, this, &CAudioSettingDlg::OnMicTest);
  connect(m_speakerTest, &QPushButton::clicked, this, &CAudioSettingDlg::OnSpeakerTest);
  connect(m_speakerVolume, &QSlider::sliderMoved, this, [this](int pos) {
    if (m_panel) m_panel->SetSpeakerSliderPos(pos), m_panel->ApplySpeakerVolume(pos);
  });
  connect(m_micVolume, &QSlider::sliderMoved, this, [this](int pos) {
    if (m_panel) m_panel->SetMicrophoneSliderPos(pos), m_panel->ApplyMicrophoneVolume(pos);
  });
  connect(m_lowBandwidth, &QCheckBox::clicked, this, [this](bool on) {
    m_engine.Opus().SetEncodeMode(on);
    m_settings.SetAudioEncodeMode(on);
  });
}

CAudioSettingDlg::~CAudioSettingDlg() { stopSpeakerTest(); }

void CAudioSettingDlg::systemMessage(const std::string& text) {
  if (m_window) m_window->Post(wm::kSystemMessage, 0, 0, text);
}

void CAudioSettingDlg::onInitDialog() {
  CWaveIn in;
  in.EnumDevices();
  CWaveOut out;
  out.EnumDevices();
  for (const auto& n : in.DeviceNames()) m_inputDevices->addItem(QString::fromStdString(n));
  for (const auto& n : out.DeviceNames()) m_outputDevices->addItem(QString::fromStdString(n));
  m_inputDevices->setCurrentIndex(m_engine.InputDevice());
  m_outputDevices->setCurrentIndex(m_engine.OutputDevice());
  m_codec->addItems({"G726", "Speex"});
  m_codec->setCurrentIndex(m_engine.G726() ? 0 : 1);
  for (int q = 0; q <= 10; ++q) m_quality->addItem(QString::number(q));
  m_quality->setCurrentIndex(std::clamp(m_settings.GetAudioQuality(), 0, 10));
  m_ns->setChecked(m_settings.GetIsNS() != 0);
  m_aec->setChecked(m_engine.Aec());
  m_agc->setChecked(m_settings.GetIsAGC() != 0);
  m_vad->setChecked(m_settings.GetIsVAD() != 0);
  for (int n = 6; n <= 19; ++n) m_bufferSize->addItem(QString::number(n));
  m_bufferSize->setEditable(true);
  m_bufferSize->setEditText(QString::number(AudioSettings::ValidBufferSize(m_settings.GetAudioBufferSize())));
  m_micLevel->setRange(30, 32767);
  m_speakerLevel->setRange(30, 10922);
  for (QSlider* s : {m_micVolume, m_speakerVolume}) {
    s->setRange(0, 0xFFFE);
    s->setTickInterval(13106);
    s->setTickPosition(QSlider::TicksBelow);
  }
  if (m_panel) {
    m_micVolume->setValue(m_panel->MicrophoneSliderPos());
    m_speakerVolume->setValue(m_panel->SpeakerSliderPos());
  }
  m_inputMode->addItems({"麦克风接入", "电脑音频接入", "麦克风、电脑音频同时接入"});
  m_inputMode->setCurrentIndex(m_engine.InputMode());
  m_savedMode = m_engine.InputMode();
  m_lowBandwidth->setChecked(m_settings.GetAudioEncodeMode() != 0);
  // Devices renamed or replaced since the audio started: keep the new
  // names and restart the devices.
  const std::string inName = m_inputDevices->currentText().toStdString();
  const std::string outName = m_outputDevices->currentText().toStdString();
  if (inName != m_engine.InputDeviceName() || outName != m_engine.OutputDeviceName()) {
    m_engine.SetInputDevice(m_engine.InputDevice(), inName);
    m_engine.SetOutputDevice(m_engine.OutputDevice(), outName);
    QTimer::singleShot(0, this, [this] { m_restartDevices(); });
  }
}

void CAudioSettingDlg::onDeviceChosen(bool input) {
  QComboBox* box = input ? m_inputDevices : m_outputDevices;
  const int n = box->currentIndex();
  if (n < 0) return;
  if (input) {
    m_settings.SetAudioInputDeviceId(n);
    m_engine.SetInputDevice(n, box->currentText().toStdString());
  } else {
    m_settings.SetAudioOutputDeviceId(n);
    m_engine.SetOutputDevice(n, box->currentText().toStdString());
  }
  m_restartDevices();
  if (m_panel) {
    m_panel->OpenMixerControls();
    m_micVolume->setValue(m_panel->MicrophoneSliderPos());
    m_speakerVolume->setValue(m_panel->SpeakerSliderPos());
  }
}

void CAudioSettingDlg::onInputMode(int mode) {
  ChooseInputMode(m_engine, m_settings, mode, [this](const char* text) { systemMessage(text); });
  m_savedMode = mode;
  // Noise suppression would take the music out of the computer's sound.
  const bool ns = mode == 0;
  m_engine.Opus().SetNs(ns);
  m_ns->setChecked(ns);
  m_settings.SetIsNS(ns);
  m_engine.SetNsFlag(ns);
}

void CAudioSettingDlg::OnMicTest() {
  if (m_speakerRunning) return m_notice(kSpeakerTesting);
  if (MicTestRunning()) return;
  m_savedMode = m_engine.InputMode();
  if (m_savedMode == 1) {
    if (m_ask(kSwitchToMic)) {
      m_engine.StopComputerSound();
      m_savedMode = 0;
      m_settings.SetScreenAudioMode(0);
      m_inputMode->setCurrentIndex(0);
      systemMessage(kMicrophoneChosen);
    } else {
      m_engine.StopComputerSound();
    }
  } else if (m_savedMode == 2) {
    m_engine.StopComputerSound();
  }
  m_engine.SetInputMode(0);  // for the test
  m_engine.m_micTestActive = true;
  m_micTest->setEnabled(false);
  m_micTicks = 0;
  m_micTimer.start();
}

void CAudioSettingDlg::micTestTick() {
  if (m_panel) m_micLevel->setValue(m_panel->MicrophoneLevel());
  if (++m_micTicks >= m_micTestPeriods) micTestEnd();
}

void CAudioSettingDlg::micTestEnd() {
  m_micTimer.stop();
  m_micLevel->setValue(m_micLevel->minimum());
  m_engine.m_micTestActive = false;
  m_micTest->setEnabled(true);
  // Back to the mode of before, on this thread, where every other change
  // of the capture is made too.
  m_engine.SetInputMode(m_savedMode);
  if (m_savedMode != 0) m_engine.StartComputerSound();
}

void CAudioSettingDlg::OnSpeakerTest() {
  if (MicTestRunning()) return m_notice(kMicTesting);
  if (m_speakerRunning) return;
  QFile file(m_soundTestPath);
  if (!file.open(QIODevice::ReadOnly)) return;  // a missing file ends the test silently
  const QByteArray samples = WavSamples(file.readAll());
  m_speakerRunning = true;
  m_engine.m_speakerTestActive = true;
  m_speakerTest->setEnabled(false);
  m_speakerThread.Start([this, samples](sys::WorkerThread& self) {
    CTickPacer pacer;
    const auto* s = reinterpret_cast<const int16_t*>(samples.constData());
    const size_t count = size_t(samples.size()) / 2;
    size_t at = 0;
    while (!self.StopRequested() && at + 480 <= count) {
      if (pacer.Wait(60)) continue;
      int16_t block[960];
      for (int i = 0; i < 480; ++i) block[2 * i] = block[2 * i + 1] = s[at + size_t(i)];
      if (CWaveOut* out = m_engine.WaveOut())
        out->Write(reinterpret_cast<const uint8_t*>(block), sizeof block);
      m_engine.PostPlaybackLevel(block);
      const int level = m_panel ? m_panel->SpeakerLevel() : 0;
      QMetaObject::invokeMethod(
          this, [this, level] { m_speakerLevel->setValue(level); }, Qt::QueuedConnection);
      at += 480;
    }
    QMetaObject::invokeMethod(
        this, [this] { speakerTestEnd(); }, Qt::QueuedConnection);
  });
}

void CAudioSettingDlg::speakerTestEnd() {
  m_speakerThread.Join();
  m_speakerLevel->setValue(m_speakerLevel->minimum());
  m_engine.m_speakerTestActive = false;
  m_speakerRunning = false;
  m_speakerTest->setEnabled(true);
}

void CAudioSettingDlg::stopSpeakerTest() {
  m_speakerThread.Stop();
  m_engine.m_speakerTestActive = false;
}

bool CAudioSettingDlg::refusedWhileTesting(const char* micText, const char* speakerText) {
  if (MicTestRunning()) return m_notice(micText), true;
  if (m_speakerRunning) return m_notice(speakerText), true;
  return false;
}

void CAudioSettingDlg::accept() {
  if (refusedWhileTesting(kMicTesting, kSpeakerTesting)) return;
  bool changed = false;
  const int in = m_inputDevices->currentIndex();
  if (in >= 0) {
    m_settings.SetAudioInputDeviceId(in);
    if (in != m_engine.InputDevice()) changed = true;
    if (m_inputDevices->currentText().toStdString() != m_engine.InputDeviceName()) changed = true;
    m_engine.SetInputDevice(in, m_inputDevices->currentText().toStdString());
  }
  bool ok = false;
  const int size = m_bufferSize->currentText().toInt(&ok);
  if (ok && size >= 1 && size != m_settings.GetAudioBufferSize()) {
    m_settings.SetAudioBufferSize(size);
    m_engine.SetBufferSize(size);  // the received buffers are made again with it
  }
  const int out = m_outputDevices->currentIndex();
  if (out >= 0) {
    m_settings.SetAudioOutputDeviceId(out);
    if (out != m_engine.OutputDevice()) changed = true;
    if (m_outputDevices->currentText().toStdString() != m_engine.OutputDeviceName()) changed = true;
    m_engine.SetOutputDevice(out, m_outputDevices->currentText().toStdString());
  }
  if (m_codec->currentIndex() != 0) {
    m_engine.SetG726(false);
    m_settings.SetAudioCodec("SPEEX");
  }
  if (m_quality->currentIndex() != m_engine.Opus().GetQuality()) {
    m_settings.SetAudioQuality(m_quality->currentIndex());
    m_engine.Opus().SetQuality(m_quality->currentIndex());
    changed = true;
  }
  m_settings.SetIsVAD(m_vad->isChecked());
  if (m_aec->isChecked() != m_engine.Aec()) {
    m_engine.SetAecFlag(m_aec->isChecked());
    m_settings.SetIsAEC(m_aec->isChecked());
    m_engine.Opus().SetAec(m_aec->isChecked());
  }
  if (m_ns->isChecked() != (m_settings.GetIsNS() != 0)) {
    m_settings.SetIsNS(m_ns->isChecked());
    m_engine.SetNsFlag(m_ns->isChecked());
    m_engine.Opus().SetNs(m_ns->isChecked());
  }
  if (m_agc->isChecked() != (m_settings.GetIsAGC() != 0)) {
    m_settings.SetIsAGC(m_agc->isChecked());
    m_engine.SetAgcFlag(m_agc->isChecked());
    m_engine.Opus().SetAgc2(m_agc->isChecked());
  }
  if (m_inputMode->currentIndex() != 0) {
    m_engine.Opus().SetNs(0);
    m_ns->setChecked(false);
    m_settings.SetIsNS(0);
    m_engine.SetNsFlag(false);
  }
  if (changed) m_restartDevices();
  QDialog::accept();
}

void CAudioSettingDlg::reject() {
  if (refusedWhileTesting(kMicTesting, kSpeakerTesting)) return;
  QDialog::reject();
}

void CAudioSettingDlg::closeEvent(QCloseEvent* e) {
  if (refusedWhileTesting(kMicTestingClose, kSpeakerTestingClose)) return e->ignore();
  QDialog::closeEvent(e);
}
