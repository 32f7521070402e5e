#include "client/media/ui/CameraPropertyPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cstdlib>

#include "client/media/video/CCaptureGraph.h"

namespace media_ui {

using capture::CameraControl;

CameraPropertiesDialog::CameraPropertiesDialog(const QString& deviceName, std::vector<CameraControl> controls,
                                               Setter set, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(deviceName);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  for (const CameraControl& c : controls) {
    const QString name = QString::fromStdString(c.name);
    QWidget* editor = nullptr;
    switch (c.type) {
      case CameraControl::Type::Integer: {
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setRange(c.minimum, c.maximum);
        slider->setSingleStep(c.step);
        slider->setValue(c.value);
        auto* value = new QLabel(QString::number(c.value), this);
        value->setMinimumWidth(
            value->fontMetrics().horizontalAdvance(QString::number(-std::abs(c.maximum)) + "0"));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        connect(slider, &QSlider::valueChanged, this, [set, id = c.id, value](int v) {
          value->setText(QString::number(v));
          set(id, v);
        });
        auto* row = new QWidget(this);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(slider, 1);
        h->addWidget(value);
        editor = row;
        break;
      }
      case CameraControl::Type::Boolean: {
        auto* box = new QCheckBox(this);
        box->setChecked(c.value != 0);
        connect(box, &QCheckBox::toggled, this, [set, id = c.id](bool on) { set(id, on ? 1 : 0); });
        editor = box;
        break;
      }
      case CameraControl::Type::Menu: {
        auto* combo = new QComboBox(this);
        for (const auto& [v, text] : c.menu) {
          combo->addItem(QString::fromStdString(text), v);
          if (v == c.value) combo->setCurrentIndex(combo->count() - 1);
        }
        connect(combo, &QComboBox::currentIndexChanged, this,
                [set, id = c.id, combo](int i) { set(id, combo->itemData(i).toInt()); });
        editor = combo;
        break;
      }
      case CameraControl::Type::Button: {
        auto* button = new QPushButton(name, this);
        connect(button, &QPushButton::clicked, this, [set, id = c.id] { set(id, 1); });
        editor = button;
        break;
      }
      case CameraControl::Type::Other:
        continue;
    }
    editor->setEnabled(!c.readOnly);
    editor->setObjectName(QString::number(c.id));
    form->addRow(name, editor);
  }
  if (form->rowCount() == 0) form->addRow(new QLabel(QStringLiteral("该设备没有可调节的参数"), this));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

CameraInputDialog::CameraInputDialog(const QString& deviceName, std::vector<capture::CameraInput> inputs,
                                     int current, Selector select, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(deviceName);
  auto* layout = new QFormLayout(this);
  auto* combo = new QComboBox(this);
  combo->setObjectName("inputs");
  for (const auto& in : inputs) {
    combo->addItem(QString::fromStdString(in.name), in.index);
    if (in.index == current) combo->setCurrentIndex(combo->count() - 1);
  }
  connect(combo, &QComboBox::currentIndexChanged, this,
          [select, combo](int i) { select(combo->itemData(i).toInt()); });
  layout->addRow(QStringLiteral("输入"), combo);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addRow(buttons);
}

void ShowDeviceProperties(CCaptureGraph& graph, QWidget* parent) {
  const auto& device = graph.Device();
  if (!graph.IsRunning() || device.path.empty()) {
    QMessageBox::warning(parent, QStringLiteral("警告"),
                         QStringLiteral("视频设备初始化出错，请先配置视频设备"));
    return;
  }
  std::vector<CameraControl> controls;
  if (!device.lavfi) controls = capture::ListControls(device.path);
  CameraPropertiesDialog dialog(
      QString::fromStdString(device.name), std::move(controls),
      [path = device.path](uint32_t id, int v) { return capture::SetControl(path, id, v); }, parent);
  dialog.move(200, 200);
  dialog.exec();
}

void ShowCrossbarProperties(CCaptureGraph& graph, QWidget* parent) {
  const auto& device = graph.Device();
  const auto inputs = device.lavfi || device.path.empty() ? std::vector<capture::CameraInput>{}
                                                          : capture::ListInputs(device.path);
  if (inputs.empty()) {
    QMessageBox::warning(parent, QStringLiteral("警告"), QStringLiteral("采集卡无法打开，可能没有成功安装"));
    return;
  }
  CameraInputDialog dialog(
      QString::fromStdString(device.name), inputs, capture::CurrentInput(device.path).value_or(0),
      [path = device.path](int i) { return capture::SelectInput(path, i); }, parent);
  dialog.move(200, 200);
  dialog.exec();
}

}  // namespace media_ui
