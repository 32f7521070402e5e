#include "client/localsettings/ui/CVideoSettingDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "client/localsettings/LocalSettingsFrame.h"
#include "client/settings/CClientSettings.h"

namespace vs = videosettings;

namespace {

QStringList Items(const std::vector<std::string>& texts) {
  QStringList list;
  for (const std::string& t : texts) list << QString::fromStdString(t);
  return list;
}

std::vector<std::string> Texts(const QComboBox* c) {
  std::vector<std::string> texts;
  for (int i = 0; i < c->count(); ++i) texts.push_back(c->itemText(i).toStdString());
  return texts;
}

// The first item that begins with `prefix` selected; when none does, the
// text stays in the edit, so that an untouched "确定" finds what it opened
// with.
void SelectStarting(QComboBox* c, const std::string& prefix) {
  const int i = vs::FirstStartingWith(Texts(c), prefix);
  c->setCurrentIndex(i);
  if (i < 0) c->setEditText(QString::fromStdString(prefix));
}

}  // namespace

CVideoSettingDlg::CVideoSettingDlg(LocalSettingsFrame& frame, CClientSettings& settings, QWidget* parent)
    : QDialog(parent), m_frame(frame), m_settings(settings) {
  setObjectName("164");
  setWindowTitle("视频设置");
  auto combo = [this](int id, bool editable) {
    auto* c = new QComboBox(this);
    c->setObjectName(QString::number(id));
    c->setEditable(editable);
    if (editable) c->setInsertPolicy(QComboBox::NoInsert);
    return c;
  };
  auto check = [this](int id, const char* text) {
    auto* c = new QCheckBox(text, this);
    c->setObjectName(QString::number(id));
    return c;
  };
  m_device = combo(kDevice, false);
  m_resolution = combo(kResolution, false);
  m_frameRate = combo(kFrameRate, true);
  m_bitRate = combo(kBitRate, true);
  m_decoding = combo(kDecoding, false);
  m_codec = combo(kCodec, false);
  m_transport = combo(kTransport, false);
  m_priority = combo(kPriority, false);
  m_mjpeg = check(kMjpeg, "MJPG捕捉");
  m_mirror = check(kMirror, "视频镜像");
  m_enhancement = check(kEnhancement, "图像增强");
  m_limit = check(kLimit, "限制带宽");
  m_quality = new QSlider(Qt::Horizontal, this);
  m_quality->setObjectName(QString::number(kQuality));
  for (QWidget* hidden : std::initializer_list<QWidget*>{m_codec, m_transport, m_priority, m_limit})
    hidden->setVisible(false);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("视频设备", this), 0, 0);
  grid->addWidget(m_device, 0, 1, 1, 3);
  grid->addWidget(new QLabel("分辨率", this), 1, 0);
  grid->addWidget(m_resolution, 1, 1);
  grid->addWidget(new QLabel("视频帧数", this), 1, 2);
  grid->addWidget(m_frameRate, 1, 3);
  grid->addWidget(new QLabel("限制带宽", this), 2, 0);
  auto* bitRate = new QHBoxLayout;
  bitRate->addWidget(m_bitRate, 1);
  bitRate->addWidget(new QLabel("Kb/s", this));
  grid->addLayout(bitRate, 2, 1);
  grid->addWidget(new QLabel("解码模式", this), 2, 2);
  grid->addWidget(m_decoding, 2, 3);
  auto* boxes = new QHBoxLayout;
  boxes->addWidget(m_mjpeg);
  boxes->addWidget(m_mirror);
  boxes->addWidget(m_enhancement);
  boxes->addStretch();
  grid->addLayout(boxes, 3, 0, 1, 4);
  auto* quality = new QHBoxLayout;
  quality->addWidget(new QLabel("质量高", this));
  quality->addWidget(m_quality, 1);
  quality->addWidget(new QLabel("质量低", this));
  grid->addLayout(quality, 4, 0, 1, 4);
  auto* ok = new QPushButton("确定", this);
  ok->setObjectName("1");
  ok->setDefault(true);
  auto* cancel = new QPushButton("取消", this);
  cancel->setObjectName("2");
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  open();
  connect(m_bitRate, &QComboBox::currentIndexChanged, this, [this](int i) { onBitRate(i); });
  connect(m_priority, &QComboBox::currentIndexChanged, this, [this](int i) { onPriority(i); });
  connect(m_decoding, &QComboBox::currentIndexChanged, this, [this](int i) { onDecoding(i); });
}

QComboBox* CVideoSettingDlg::Combo(int id) const {
  for (QComboBox* c :
       {m_device, m_resolution, m_frameRate, m_bitRate, m_decoding, m_codec, m_transport, m_priority})
    if (c->objectName() == QString::number(id)) return c;
  return nullptr;
}

QCheckBox* CVideoSettingDlg::Check(int id) const {
  for (QCheckBox* c : {m_mjpeg, m_mirror, m_enhancement, m_limit})
    if (c->objectName() == QString::number(id)) return c;
  return nullptr;
}

void CVideoSettingDlg::open() {
  vs::FrameVideo f = m_frame.Video();
  // Devices in the enumeration's order: the position is the device number.
  for (const std::string& name : m_frame.Cameras()) m_device->addItem(QString::fromStdString(name));
  const int counted = m_frame.CameraCount();

  for (int i = 0; i < vs::ResolutionCount(f.is4K); ++i)
    m_resolution->addItem(vs::kResolutions[size_t(i)].text);
  m_opening.resolution = vs::ResolutionPosition(f.width, f.is4K);
  m_resolution->setCurrentIndex(m_opening.resolution);

  const vs::DevicePick pick = vs::PickDevice(f.deviceNumber, m_device->count(), counted);
  if (pick.renumbered) f.deviceNumber = 1;
  m_device->setCurrentIndex(pick.selected);
  const std::string device = m_device->currentText().toStdString();
  // Another camera than the one in use: the capture is made again with the
  // one selected now, once the dialog is up.
  if (!f.deviceName.empty() && f.deviceName != device)
    QMetaObject::invokeMethod(
        this, [this] { m_frame.StopNetworkCamera(); }, Qt::QueuedConnection);
  f.deviceName = device;
  m_frame.StoreVideo(f);

  m_opening.deviceNumber = f.deviceNumber;
  m_frameRate->addItems(Items(vs::FrameRateItems()));
  SelectStarting(m_frameRate, std::to_string(m_settings.GetVideoFps()));

  m_bitRate->addItems(Items(vs::BitRateItems()));
  const std::string bps = std::to_string(m_settings.GetVideoBps());
  if (bps != "0")
    SelectStarting(m_bitRate, bps);
  else
    m_bitRate->setCurrentIndex(0);

  m_codec->addItems({"H264", "MPEG4"});
  m_codec->setCurrentIndex(f.codec == "MPEG4" ? 1 : f.codec == "H264" ? 0 : -1);
  for (const vs::Transport& t : vs::kTransports) m_transport->addItem(t.text);
  m_transport->setCurrentIndex(-1);

  m_limit->setChecked(m_settings.GetIsLimitVideoBandwidth() != 0);
  m_mirror->setChecked(m_settings.GetIsMirrorVideo() != 0);
  if (!m_limit->isChecked()) m_bitRate->setCurrentIndex(0);
  m_enhancement->setChecked(m_settings.GetIsDeinterlace() != 0);

  m_quality->setRange(1, 15);
  m_quality->setTickPosition(QSlider::TicksBelow);
  m_quality->setTickInterval(1);
  m_quality->setValue(m_settings.GetMinQuality());

  for (const char* p : vs::kPriorities) m_priority->addItem(p);
  m_priority->setCurrentIndex(f.priority != 0 ? 1 : 0);
  m_quality->setEnabled(m_priority->currentIndex() == 0);

  for (const char* d : vs::kDecodingModes) m_decoding->addItem(d);
  m_decoding->setCurrentIndex(f.decodingMode >= 0 && f.decodingMode <= 2 ? f.decodingMode : -1);
  m_mjpeg->setChecked(m_settings.GetIsMjpegEncode() != 0);

  // What the combos show now is what they opened with: an untouched "确定"
  // changes no rate (a limit shown as "无限制" included).
  m_opening.fps = m_frameRate->currentText().toStdString();
  m_opening.bps = m_bitRate->currentText().toStdString();
}

void CVideoSettingDlg::onBitRate(int index) {
  if (index >= 0) m_limit->setChecked(index != 0);
}

void CVideoSettingDlg::onPriority(int index) { m_quality->setEnabled(index == 0); }

void CVideoSettingDlg::onDecoding(int index) {
  vs::FrameVideo f = m_frame.Video();
  if (index < 0 || index == f.decodingMode) return;
  f.decodingMode = index;
  m_frame.StoreVideo(f);
  m_settings.SetHardwareAC(index);
}

vs::Controls CVideoSettingDlg::controls() const {
  vs::Controls c;
  c.fpsText = m_frameRate->currentText().toStdString();
  c.resolution = m_resolution->currentIndex();
  c.device = m_device->currentIndex();
  c.deviceText = m_device->currentText().toStdString();
  c.bpsText = m_bitRate->currentText().toStdString();
  c.priority = std::max(0, m_priority->currentIndex());
  c.transport = m_transport->currentIndex();
  c.limitBandwidth = m_limit->isChecked();
  c.mirror = m_mirror->isChecked();
  c.deinterlace = m_enhancement->isChecked();
  c.quality = m_quality->value();
  c.mjpeg = m_mjpeg->isChecked();
  return c;
}

void CVideoSettingDlg::OnOK() {
  const vs::Controls c = controls();
  accept();
  vs::FrameVideo f = m_frame.Video();
  const bool changed = vs::Confirm(c, m_opening, f, m_settings);
  m_frame.StoreVideo(f);
  if (changed) m_frame.StopNetworkCamera();
}
