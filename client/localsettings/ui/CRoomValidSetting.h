// "会议参数设置": the chairman's meeting parameters for the room in six
// radio pairs. "确定" asks, sends the 96-byte record to the room and applies
// the values here; a member is told that only the chairman may.
#pragma once

#include <QDialog>
#include <array>

#include "client/localsettings/MeetingParameterRules.h"

class LocalSettingsFrame;
class QButtonGroup;
class QRadioButton;

namespace ui {
class Prompter;
}

class CRoomValidSetting : public QDialog {
 public:
  CRoomValidSetting(LocalSettingsFrame& frame, ui::Prompter& prompter, QWidget* parent = nullptr);

  // The radio button of a control id (1185 to 1196); null for another id.
  QRadioButton* Button(int id) const;
  // "确定".
  void OnOK();
  // The six values the dialog holds (read from the buttons at "确定").
  const meetingparameters::Choice& Values() const { return m_values; }

 private:
  void readGroups();
  void apply();

  LocalSettingsFrame& m_frame;
  ui::Prompter& m_prompter;
  meetingparameters::Choice m_values;
  std::array<QButtonGroup*, 6> m_groups{};
};
