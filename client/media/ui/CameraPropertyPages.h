// The camera's property pages: the device's settings (brightness,
// contrast, white balance ...) as sliders, check boxes and lists that apply
// each change at once, and the capture card's inputs. Opened by the menu
// commands "视频效果设置" and "采集卡输入设置" on the local camera engine.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "capture/CameraControls.h"

class CCaptureGraph;
class QWidget;

namespace media_ui {

class CameraPropertiesDialog : public QDialog {
 public:
  using Setter = std::function<bool(uint32_t id, int value)>;
  CameraPropertiesDialog(const QString& deviceName, std::vector<capture::CameraControl> controls, Setter set,
                         QWidget* parent = nullptr);
};

class CameraInputDialog : public QDialog {
 public:
  using Selector = std::function<bool(int index)>;
  CameraInputDialog(const QString& deviceName, std::vector<capture::CameraInput> inputs, int current,
                    Selector select, QWidget* parent = nullptr);
};

// The pages of the camera the graph has open; without one, the warning
// "视频设备初始化出错，请先配置视频设备".
void ShowDeviceProperties(CCaptureGraph& graph, QWidget* parent);
// Its inputs; without any, the warning "采集卡无法打开，可能没有成功安装".
void ShowCrossbarProperties(CCaptureGraph& graph, QWidget* parent);

}  // namespace media_ui
