// The camera's property pages under Qt's offscreen platform: one editor
// per kind of setting, each change applied at once; the inputs list.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QSlider>

#include "client/media/ui/CameraPropertyPages.h"

using capture::CameraControl;

TEST(CameraPropertyPages, EachKindOfSettingHasItsEditorAndAppliesAtOnce) {
  std::vector<CameraControl> controls(4);
  controls[0] = {0x980900, "Brightness", CameraControl::Type::Integer, -64, 64, 1, 0, 10, false, {}};
  controls[1] = {0x98090c, "White Balance, Automatic", CameraControl::Type::Boolean, 0, 1, 1, 1, 1, false,
                 {}};
  controls[2] = {0x980918,
                 "Power Line Frequency",
                 CameraControl::Type::Menu,
                 0,
                 2,
                 1,
                 1,
                 1,
                 false,
                 {{0, "Disabled"}, {1, "50 Hz"}, {2, "60 Hz"}}};
  controls[3] = {0x980913, "Gain", CameraControl::Type::Integer, 0, 100, 1, 0, 5, true, {}};
  std::vector<std::pair<uint32_t, int>> applied;
  media_ui::CameraPropertiesDialog dialog("USB Camera", controls, [&](uint32_t id, int v) {
    applied.emplace_back(id, v);
    return true;
  });
  dialog.show();
  QWidget* row = dialog.findChild<QWidget*>(QString::number(0x980900));
  ASSERT_TRUE(row);
  auto* brightness = row->findChild<QSlider*>();
  ASSERT_TRUE(brightness);
  EXPECT_EQ(brightness->value(), 10);
  brightness->setValue(-20);
  dialog.findChild<QCheckBox*>(QString::number(0x98090c))->setChecked(false);
  auto* menu = dialog.findChild<QComboBox*>(QString::number(0x980918));
  EXPECT_EQ(menu->currentText(), "50 Hz");
  menu->setCurrentIndex(2);
  EXPECT_FALSE(dialog.findChild<QWidget*>(QString::number(0x980913))->isEnabled());  // read-only
  const std::vector<std::pair<uint32_t, int>> want = {{0x980900, -20}, {0x98090c, 0}, {0x980918, 2}};
  EXPECT_EQ(applied, want);
  if (const char* d = std::getenv("TANDORA_TEST_PNG_DIR"))
    dialog.grab().save(QString(d) + "/camera-properties.png");

  int selected = -1;
  media_ui::CameraInputDialog inputs("Capture card", {{0, "Composite"}, {1, "S-Video"}}, 1, [&](int i) {
    selected = i;
    return true;
  });
  auto* combo = inputs.findChild<QComboBox*>("inputs");
  EXPECT_EQ(combo->currentText(), "S-Video");
  combo->setCurrentIndex(0);
  EXPECT_EQ(selected, 0);
}

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
