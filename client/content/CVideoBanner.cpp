#include "client/content/CVideoBanner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/settings/CClientSettings.h"
#include "ui/Prompter.h"

namespace {

template <class W>
W* Named(W* w, int id) {
  w->setObjectName(QString::number(id));
  return w;
}

QColor FromArgb(uint32_t argb) { return QColor::fromRgba(argb); }

// The preview's frame: it draws what the dialog renders, stretched.
class PreviewArea : public QWidget {
 public:
  PreviewArea(CVideoBanner* dialog, QWidget* parent) : QWidget(parent), m_dialog(dialog) {
    setObjectName("1163");
    setMinimumSize(320, 240);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QImage picture = m_dialog->RenderPreview();
    if (!picture.isNull()) painter.drawImage(rect(), picture);
  }

 private:
  CVideoBanner* m_dialog;
};

int SpeedIndex(int speed) { return speed == 3 ? 0 : speed == 2 ? 1 : 2; }

}  // namespace

CVideoBanner::CVideoBanner(Host host, CClientSettings& settings, ui::Prompter& prompter,
                           const QString& picturePath, QWidget* parent)
    : QDialog(parent), m_host(std::move(host)), m_settings(settings), m_prompter(prompter) {
  setObjectName("235");
  setWindowTitle("设置视频横幅");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_preview = new PreviewArea(this, this));
  auto* grid = new QGridLayout;
  grid->addWidget(m_shownBox = Named(new QCheckBox("是否添加横幅", this), 1098), 0, 0);
  grid->addWidget(m_transparentBox = Named(new QCheckBox("横幅背景透明", this), 1099), 0, 1);
  grid->addWidget(m_scrollingBox = Named(new QCheckBox("文字是否滚动", this), 1100), 0, 2);
  grid->addWidget(new QLabel("横幅文字", this), 1, 0);
  grid->addWidget(m_textEdit = Named(new QLineEdit(this), 1164), 1, 1, 1, 2);
  grid->addWidget(new QLabel("横幅位置", this), 2, 0);
  grid->addWidget(m_bannerSite = Named(new QComboBox(this), 1021), 2, 1);
  grid->addWidget(new QLabel("文字位置", this), 3, 0);
  grid->addWidget(m_textSite = Named(new QComboBox(this), 1036), 3, 1);
  grid->addWidget(new QLabel("滚动速度", this), 4, 0);
  grid->addWidget(m_speedList = Named(new QComboBox(this), 1022), 4, 1);
  auto* bannerColour = Named(new QPushButton("横幅颜色", this), 1165);
  auto* textColour = Named(new QPushButton("文字颜色", this), 1166);
  grid->addWidget(bannerColour, 2, 2);
  grid->addWidget(textColour, 3, 2);
  layout->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* ok = Named(new QPushButton("确定", this), 1);
  auto* cancel = Named(new QPushButton("取消", this), 2);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  // The banner's on state comes from Client.ini; speech to text keeps it on.
  changeFrame([this](BannerSettings& s) {
    s.shown = m_settings.GetIsHF() != 0;
    if (m_host.speechToTextRunning && m_host.speechToTextRunning()) s.shown = true;
  });
  const BannerSettings s = m_host.banner ? m_host.banner() : BannerSettings{};
  m_shown = s.shown;
  m_bannerColour = s.bannerColour;
  m_textColour = s.textColour;
  m_text = s.text;
  m_transparent = s.transparent;
  m_bannerPosition = s.atBottom ? 1 : 0;
  m_textPosition = s.alignment;
  m_scrolling = s.scrolling;
  m_speed = s.speed;
  m_shownBox->setChecked(m_shown);
  m_transparentBox->setChecked(m_transparent);
  m_scrollingBox->setChecked(m_scrolling);
  m_textEdit->setText(QString::fromStdString(m_text));
  m_picture = QImage(picturePath);
  m_bannerSite->addItems({"最上面", "最下面"});
  m_textSite->addItems({"居中", "居左", "居右"});
  m_speedList->addItems({"最快", "中等", "最慢"});
  m_bannerSite->setCurrentIndex(m_bannerPosition == 1 ? 1 : 0);
  m_textSite->setCurrentIndex(m_textPosition >= 0 && m_textPosition <= 2 ? m_textPosition : 0);
  m_speedList->setCurrentIndex(SpeedIndex(m_speed));

  connect(m_shownBox, &QCheckBox::toggled, this, [this](bool on) {
    m_shown = on;
    m_preview->update();
  });
  connect(m_transparentBox, &QCheckBox::toggled, this, [this](bool on) {
    m_transparent = on;
    m_settings.SetIsBannerTransparent(on ? 1 : 0);
    changeFrame([on](BannerSettings& s) { s.transparent = on; });
    m_preview->update();
  });
  connect(m_scrollingBox, &QCheckBox::toggled, this, [this](bool on) {
    m_scrolling = on;
    changeFrame([on](BannerSettings& s) { s.scrolling = on; });
    m_settings.SetIsBannerRun(on ? 1 : 0);
    m_preview->update();
  });
  connect(m_bannerSite, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i < 0) return;
    m_bannerPosition = i;
    m_preview->update();
  });
  connect(m_textSite, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i < 0) return;
    m_textPosition = i;
    m_preview->update();
  });
  connect(m_speedList, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i < 0) return;
    m_speed = 3 - i;
    changeFrame([this](BannerSettings& s) { s.speed = m_speed; });
    m_settings.SetBannerSpeex(m_speed);
    m_preview->update();
  });
  connect(bannerColour, &QPushButton::clicked, this, &CVideoBanner::OnBannerColour);
  connect(textColour, &QPushButton::clicked, this, &CVideoBanner::OnTextColour);
  connect(ok, &QPushButton::clicked, this, &CVideoBanner::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(&m_timer, &QTimer::timeout, m_preview, qOverload<>(&QWidget::update));
  m_timer.start(kPreviewPeriodMs);
}

void CVideoBanner::changeFrame(const std::function<void(BannerSettings&)>& change) {
  BannerSettings s = m_host.banner ? m_host.banner() : BannerSettings{};
  change(s);
  if (m_host.setBanner) m_host.setBanner(s);
}

void CVideoBanner::OnBannerColour() {
  QPointer<CVideoBanner> self(this);
  m_prompter.ChooseColour("横幅颜色", kRed, [self](std::optional<uint32_t> colour) {
    if (!self) return;
    // Cancelling gives red, whatever was chosen before.
    self->m_bannerColour = ColourRefToArgb(colour.value_or(kRed));
    self->changeFrame([c = self->m_bannerColour](BannerSettings& s) { s.bannerColour = c; });
    self->m_preview->update();
  });
}

void CVideoBanner::OnTextColour() {
  QPointer<CVideoBanner> self(this);
  m_prompter.ChooseColour("文字颜色", kWhite, [self](std::optional<uint32_t> colour) {
    if (!self) return;
    self->m_textColour = ColourRefToArgb(colour.value_or(kWhite));
    self->changeFrame([c = self->m_textColour](BannerSettings& s) { s.textColour = c; });
    self->m_preview->update();
  });
}

void CVideoBanner::OnOK() {
  if (m_host.networkCamera && m_host.networkCamera()) {
    m_prompter.Inform("提示", kNetworkCamera);
    return accept();
  }
  m_text = m_textEdit->text().toStdString();
  m_settings.SetBannerStr(m_text);
  changeFrame([this](BannerSettings& s) {
    s.shown = m_shown;
    s.transparent = m_transparent;
    s.bannerColour = m_bannerColour;
    s.textColour = m_textColour;
    s.text = m_text;
    s.atBottom = m_bannerPosition == 1;
    s.alignment = m_textPosition;
    s.scrolling = m_scrolling;
  });
  m_settings.SetIsHF(m_shown ? 1 : 0);
  m_settings.SetTextSite(m_textPosition);
  m_settings.SetBannerSite(m_bannerPosition);
  m_settings.SetBannerColor(ArgbToColourRef(m_bannerColour));
  m_settings.SetTextColor(ArgbToColourRef(m_textColour));
  if (m_host.speechToTextRunning && m_host.speechToTextRunning()) {
    changeFrame([](BannerSettings& s) {
      s.shown = true;
      s.atBottom = false;
    });
    if (m_host.systemMessage) m_host.systemMessage(kSpeechNeedsBanner);
  }
  accept();
}

QImage CVideoBanner::RenderPreview() {
  if (m_picture.isNull()) return {};
  QImage picture = m_picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (!m_shown) return picture;
  const int w = picture.width(), h = picture.height();
  const QString text = m_textEdit->text();
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setRenderHint(QPainter::Antialiasing);
  const int y = m_bannerPosition == 0 ? 2 : h * 9 / 10;
  if (!m_transparent)
    painter.fillRect(QRect(0, m_bannerPosition == 0 ? -2 : h * 9 / 10, w, h / 10), FromArgb(m_bannerColour));
  QFont font("黑体");
  font.setPixelSize(std::max(1, h / 14));
  painter.setFont(font);
  painter.setPen(FromArgb(m_textColour));
  int align = m_textPosition == 1 ? Qt::AlignLeft : m_textPosition == 2 ? Qt::AlignRight : Qt::AlignHCenter;
  if (!m_scrolling) {
    painter.drawText(QRect(0, y, w, h), align | Qt::AlignTop | Qt::TextSingleLine, text);
    return picture;
  }
  m_offset -= m_speed * 4;
  painter.drawText(QRect(m_offset, y, w + 3000, h), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
  if (m_offset <= -QFontMetrics(font).horizontalAdvance(text)) m_offset = w;
  return picture;
}
