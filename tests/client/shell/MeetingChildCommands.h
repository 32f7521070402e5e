// The commands the drivers of meeting children share, beside the window's
// own (MainWindowCommand): the own camera switched on, a command run by id,
// the member count, the meeting's mode, and a click on a member's cell of
// the member list as a user makes it. Empty for a command that is not one
// of them.
#pragma once

#include <QRect>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include "client/controls/CQuickList.h"
#include "client/core/MeetingState.h"
#include "client/shell/CUserListView.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/ProgramMedia.h"

inline std::optional<std::vector<std::string>> MeetingWindowCommand(CVideoConferenceMainFrame& frame,
                                                                    const std::vector<std::string>& f) {
  const std::string& c = f[0];
  const MeetingState& state = frame.Core().State();
  if (c == "camera") return {{frame.Media().SetCamera(true) ? "1" : "0"}};
  if (c == "command" && f.size() == 2) return {{frame.RunCommand(std::stoi(f[1])) ? "ran" : "refused"}};
  if (c == "members") return {{std::to_string(state.Members().size())}};
  if (c == "mode") return {{std::to_string(state.ConferenceMode())}};
  if (c == "click" && f.size() == 3) {
    CUserListDlg* list = frame.UserListView()->Dialog();
    const auto members = state.Members();
    int row = -1;
    for (size_t i = 0; i < members.size(); ++i)
      if (members[i].name == f[1]) row = static_cast<int>(i);
    if (row < 0) return {{"absent"}};
    const int column = std::stoi(f[2]);
    list->List()->scrollTo(list->List()->model()->index(row, column));
    const QRect cell = list->List()->PartRect(row, column, CQuickList::Part::Whole);
    if (cell.isEmpty()) return {{"hidden"}};
    QTest::mouseClick(list->List()->viewport(), Qt::LeftButton, {}, cell.center());
    return {{"clicked"}};
  }
  return std::nullopt;
}
