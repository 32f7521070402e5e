// "本地权限设置": the local user forbids or allows his own microphone,
// camera, screen sharing and shared documents. Each choice takes effect at
// once ("禁止" after a question); "确定" and "取消" only close. The main
// window keeps one and shows it again with fresh positions.
#pragma once

#include <QDialog>
#include <array>

class LocalSettingsFrame;
class QComboBox;

namespace ui {
class Prompter;
}

class CSystemSettingDlg : public QDialog {
 public:
  static constexpr int kMicrophone = 1249, kCamera = 1265, kScreenSharing = 1266, kDocuments = 1267;
  CSystemSettingDlg(LocalSettingsFrame& frame, ui::Prompter& prompter, QWidget* parent = nullptr);

  // The four combos from the four forbidden flags ("禁止" when set).
  void ShowPermissions();
  QComboBox* Combo(int id) const;

 private:
  enum Which { Microphone, Camera, ScreenSharing, Documents };
  void onChoice(Which which, int index);
  void allow(Which which);
  void forbid(Which which);
  void showIndex(Which which, int index);

  LocalSettingsFrame& m_frame;
  ui::Prompter& m_prompter;
  std::array<QComboBox*, 4> m_combos{};
};
