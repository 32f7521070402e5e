#include "client/shell/CUserControlView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <cmath>

#include "audio/VolumeControl.h"
#include "client/shell/MemberImages.h"

namespace {

struct ButtonInfo {
  int id;
  const char* text;
};
// In their rows: request to speak, audio settings, window layout; file
// sharing, video settings, PTZ control.
constexpr ButtonInfo kButtons[] = {{1079, "申请发言"}, {1055, "音频设置"}, {1070, "窗口布局"},
                                   {1080, "文件共享"}, {1033, "视频设置"}, {1073, "云台控制"}};

int MulDiv(int a, int b, int c) { return static_cast<int>(std::lround(static_cast<double>(a) * b / c)); }

using audio::VolumeControl;

}  // namespace

CUserControlDlg::CUserControlDlg(Hooks hooks, QWidget* parent) : QWidget(parent), m_hooks(std::move(hooks)) {
  setObjectName("182");
  QFont font = this->font();
  font.setPointSize(8);
  setFont(font);
  for (const ButtonInfo& b : kButtons) {
    auto* button = new QPushButton(QString::fromUtf8(b.text), this);
    button->setObjectName(QString::number(b.id));
    const int id = b.id;
    connect(button, &QPushButton::clicked, this, [this, id] {
      if (m_hooks.button) m_hooks.button(id);
    });
  }
  auto icon = [this](int id) {
    auto* label = new QLabel(this);
    label->setObjectName(QString::number(id));
    label->setScaledContents(true);
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(this);
    return label;
  };
  auto slider = [this](int id) {
    auto* s = new QSlider(Qt::Horizontal, this);
    s->setObjectName(QString::number(id));
    s->setRange(0, kSliderMaximum);
    s->setTickInterval(kSliderTick);
    s->setPageStep(kSliderTick);
    s->setSingleStep(kSliderTick / 10);
    return s;
  };
  auto meter = [this](int id, int minimum, int maximum) {
    auto* m = new QProgressBar(this);
    m->setObjectName(QString::number(id));
    m->setRange(minimum, maximum);
    m->setValue(minimum);
    m->setTextVisible(false);
    return m;
  };
  m_speakerIconLabel = icon(1085);
  m_speakerSlider = slider(1084);
  m_speakerMeter = meter(1197, kSpeakerMeterMinimum, kSpeakerMeterMaximum);
  m_microphoneIconLabel = icon(1086);
  m_microphoneSlider = slider(1082);
  m_microphoneMeter = meter(1135, kMicrophoneMeterMinimum, kMicrophoneMeterMaximum);
  // Only the user's moves write to the mixer; the mixer's own changes set
  // the sliders with their signals blocked.
  connect(m_speakerSlider, &QSlider::valueChanged, this, [this](int pos) {
    if (m_speakerVolume) writeVolume(*m_speakerVolume, pos);
  });
  connect(m_microphoneSlider, &QSlider::valueChanged, this, [this](int pos) {
    if (m_microphoneVolume) writeVolume(*m_microphoneVolume, pos);
  });

  m_speakerVolume = std::make_unique<VolumeControl>();
  m_speakerMute = std::make_unique<VolumeControl>();
  m_microphoneVolume = std::make_unique<VolumeControl>();
  m_microphoneSwitch = std::make_unique<VolumeControl>();
  OpenMixerControls();
}

CUserControlDlg::~CUserControlDlg() { closeMixer(); }

void CUserControlDlg::closeMixer() {
  // After Close no notice of the control runs any more.
  for (VolumeControl* c :
       {m_speakerVolume.get(), m_speakerMute.get(), m_microphoneVolume.get(), m_microphoneSwitch.get()})
    if (c) c->Close();
}

QPushButton* CUserControlDlg::Button(int id) const { return findChild<QPushButton*>(QString::number(id)); }

void CUserControlDlg::OpenMixerControls() {
  closeMixer();
  // Each control's notices come on the sound server's thread; the control
  // is read again on the window thread.
  auto notify = [this](Control which) {
    return [this, which] { QMetaObject::invokeMethod(this, [this, which] { onControlChange(which); }); };
  };
  const std::string speakers = m_hooks.speakerDevice ? m_hooks.speakerDevice() : std::string();
  const std::string microphone = m_hooks.microphoneDevice ? m_hooks.microphoneDevice() : std::string();
  m_speakerVolume->Open(VolumeControl::Line::Speakers, VolumeControl::Type::Volume, speakers,
                        notify(Control::SpeakerVolume));
  m_speakerMute->Open(VolumeControl::Line::Speakers, VolumeControl::Type::Mute, speakers,
                      notify(Control::SpeakerMute));
  readVolume(*m_speakerVolume, m_speakerSlider, false);
  m_microphoneVolume->Open(VolumeControl::Line::Microphone, VolumeControl::Type::Volume, microphone,
                           notify(Control::MicrophoneVolume));
  m_microphoneSwitch->Open(VolumeControl::Line::Microphone, VolumeControl::Type::OnOff, microphone,
                           notify(Control::MicrophoneSwitch));
  readVolume(*m_microphoneVolume, m_microphoneSlider, false);
  const int64_t muted = m_speakerMute->GetValue();
  m_speakerMuted = muted == 1;
  showSpeakerIcon(m_speakerMuted);
  // The microphone stays as the user switched it: other devices chosen do
  // not switch it on again.
  showMicrophoneIcon(m_microphoneOn);
}

void CUserControlDlg::readVolume(VolumeControl& control, QSlider* slider, bool needSignal) {
  int64_t left = 0, right = 0;
  if (control.GetVolume(left, right) < 0) return;
  const int64_t range = control.GetMaximum() - control.GetMinimum();
  if (range == 0) return;
  // A microphone whose both channels read 0 keeps its slider.
  if (needSignal && left + right == 0) return;
  const QSignalBlocker block(slider);
  slider->setValue(static_cast<int>(std::max(left, right) * kSliderMaximum / range));
}

void CUserControlDlg::writeVolume(VolumeControl& control, int pos) {
  const uint64_t range = static_cast<uint64_t>(control.GetMaximum() - control.GetMinimum());
  const auto v = static_cast<uint32_t>(static_cast<uint64_t>(std::max(pos, 0)) * range / kSliderMaximum);
  control.SetVolume(v, v);
}

void CUserControlDlg::onControlChange(Control which) {
  switch (which) {
    case Control::SpeakerVolume:
      readVolume(*m_speakerVolume, m_speakerSlider, false);
      break;
    case Control::SpeakerMute: {
      const int64_t muted = m_speakerMute->GetValue();
      if (muted < 0) break;
      m_speakerMuted = muted == 1;
      showSpeakerIcon(m_speakerMuted);
      break;
    }
    case Control::MicrophoneVolume:
      readVolume(*m_microphoneVolume, m_microphoneSlider, true);
      break;
    case Control::MicrophoneSwitch:
      // The icon shows what the user chose, not the device's switch: a
      // change of the device leaves a microphone switched off shown off.
      showMicrophoneIcon(m_microphoneOn);
      break;
  }
}

void CUserControlDlg::showSpeakerIcon(bool muted) {
  m_speakerIcon = muted ? 193 : 192;
  const int dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
  m_speakerIconLabel->setPixmap(
      memberimages::PanelIcon(muted ? memberimages::Icon::SpeakerMuted : memberimages::Icon::Speaker, dpi));
}

void CUserControlDlg::showMicrophoneIcon(bool on) {
  m_microphoneIcon = on ? 194 : 195;
  const int dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
  m_microphoneIconLabel->setPixmap(
      memberimages::PanelIcon(on ? memberimages::Icon::Microphone : memberimages::Icon::MicrophoneOff, dpi));
}

void CUserControlDlg::OnSpeakerIcon() {
  // A control that cannot be read switches what the icon showed.
  const int64_t muted = m_speakerMute->GetValue();
  m_speakerMuted = muted < 0 ? !m_speakerMuted : muted != 1;
  showSpeakerIcon(m_speakerMuted);
  m_speakerMute->SetValue(m_speakerMuted ? 1 : 0);
}

void CUserControlDlg::OnMicrophoneIcon() {
  m_microphoneOn = !m_microphoneOn;
  showMicrophoneIcon(m_microphoneOn);
  if (!m_microphoneOn) m_microphoneMeter->setValue(m_microphoneMeter->minimum());
  if (m_hooks.microphone) m_hooks.microphone(m_microphoneOn);
}

void CUserControlDlg::ResetMicrophoneButton(bool forbidden) {
  if (!forbidden) return;
  m_microphoneOn = false;
  showMicrophoneIcon(false);
  m_microphoneMeter->setValue(m_microphoneMeter->minimum());
}

void CUserControlDlg::SetSpeakerLevel(int level) {
  if (!m_speakerMuted)
    m_speakerMeter->setValue(std::clamp(level, kSpeakerMeterMinimum, kSpeakerMeterMaximum));
}

void CUserControlDlg::SetMicrophoneLevel(int level, bool audioDeviceOk) {
  if (audioDeviceOk)
    m_microphoneMeter->setValue(std::clamp(level, kMicrophoneMeterMinimum, kMicrophoneMeterMaximum));
}

void CUserControlDlg::SetSpeaking(bool speaking) {
  if (QPushButton* b = Button(1079)) b->setText(speaking ? "取消发言" : "申请发言");
}

int CUserControlDlg::MicrophoneSliderPos() { return m_microphoneSlider->value(); }
int CUserControlDlg::SpeakerSliderPos() { return m_speakerSlider->value(); }

void CUserControlDlg::SetMicrophoneSliderPos(int pos) {
  const QSignalBlocker block(m_microphoneSlider);
  m_microphoneSlider->setValue(pos);
}

void CUserControlDlg::SetSpeakerSliderPos(int pos) {
  const QSignalBlocker block(m_speakerSlider);
  m_speakerSlider->setValue(pos);
}

void CUserControlDlg::ApplyMicrophoneVolume(int pos) { writeVolume(*m_microphoneVolume, pos); }
void CUserControlDlg::ApplySpeakerVolume(int pos) { writeVolume(*m_speakerVolume, pos); }
int CUserControlDlg::MicrophoneLevel() { return m_microphoneMeter->value(); }
int CUserControlDlg::SpeakerLevel() { return m_speakerMeter->value(); }

void CUserControlDlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width(), h = height();
  const int a = h / 3;
  const int dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
  const int s = MulDiv(16, dpi, 96);
  for (size_t i = 0; i < std::size(kButtons); ++i) {
    const int column = static_cast<int>(i % 3), row = static_cast<int>(i / 3);
    Button(kButtons[i].id)->setGeometry(column * w / 3, row * a, w / 3, a);
  }
  const int half = (w - s) / 2;
  auto row = [&](int y, QLabel* icon, QSlider* slider, QProgressBar* meter) {
    icon->setGeometry(0, y, s, s);
    slider->setGeometry(s, y, half, static_cast<int>(0.55 * a));
    meter->setGeometry(half + s, y + 3, half - 2, static_cast<int>(0.35 * a));
  };
  row(2 * a, m_speakerIconLabel, m_speakerSlider, m_speakerMeter);
  row(2 * a + a / 2, m_microphoneIconLabel, m_microphoneSlider, m_microphoneMeter);
  m_speakerMeter->setRange(kSpeakerMeterMinimum, kSpeakerMeterMaximum);
  m_microphoneMeter->setRange(kMicrophoneMeterMinimum, kMicrophoneMeterMaximum);
}

bool CUserControlDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == m_speakerIconLabel) {
      OnSpeakerIcon();
      return true;
    }
    if (watched == m_microphoneIconLabel) {
      OnMicrophoneIcon();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

CUserControlView::CUserControlView(CUserControlDlg::Hooks hooks, QWidget* parent)
    : CPaneView(new CUserControlDlg(std::move(hooks)), parent) {
  m_dialog = static_cast<CUserControlDlg*>(ClientWindow());
}
