// The hot keys, meeting parameters and local permissions dialogs on Qt's
// offscreen platform over a recording main window: what each choice does
// at once, the questions and their answers, the record the chairman sends
// byte for byte, and the boxes a user sees. Their pictures go to
// build/artifacts/localsettings.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <cstring>

#include "client/localsettings/RecordingFrame.h"
#include "client/localsettings/ui/CHotKeySettingDialog.h"
#include "client/localsettings/ui/CRoomValidSetting.h"
#include "client/localsettings/ui/CSystemSettingDlg.h"
#include "support/OffscreenApp.h"
#include "ui/ScriptedPrompter.h"

namespace {

using Shown = ui::ScriptedPrompter::Shown;

class LocalSettings : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::App(); }
  bool Called(const std::string& call) const {
    return std::find(frame.calls.begin(), frame.calls.end(), call) != frame.calls.end();
  }
  RecordingFrame frame;
  TestSettings ini;
  ui::ScriptedPrompter prompter;
};

int32_t IntAt(const std::vector<uint8_t>& record, size_t offset) {
  int32_t v = 0;
  std::memcpy(&v, record.data() + offset, 4);
  return v;
}

TEST_F(LocalSettings, HotKeysOpenOnTheWindowsState) {
  frame.escOff = true;
  CHotKeySettingDialog dialog(frame, ini.Load());
  EXPECT_EQ(dialog.Combo(1249)->count(), 2);
  EXPECT_EQ(dialog.Combo(1249)->itemText(0), "开启");
  EXPECT_EQ(dialog.Combo(1249)->itemText(1), "关闭");
  EXPECT_EQ(dialog.Combo(1249)->currentIndex(), 1);
  EXPECT_EQ(dialog.Combo(1036)->currentIndex(), 0);
  EXPECT_TRUE(frame.calls.empty());  // opening changes nothing
  EXPECT_EQ(dialog.windowTitle(), "系统热键设置");
  dialog.show();
  EXPECT_TRUE(SaveGrab(dialog, "hotkeys"));
}

TEST_F(LocalSettings, EscOffAndOnAgainLeavesTheKeyRegistered) {
  CClientSettings& s = ini.Load();
  CHotKeySettingDialog dialog(frame, s);
  dialog.Combo(1249)->setCurrentIndex(1);
  EXPECT_EQ(ini.Key("IsDelHotKey1"), "1");
  EXPECT_TRUE(frame.escOff);
  dialog.Combo(1249)->setCurrentIndex(0);
  EXPECT_EQ(ini.Key("IsDelHotKey1"), "0");
  EXPECT_FALSE(frame.escOff);
  EXPECT_EQ(frame.calls, (std::vector<std::string>{"esc off", "esc on"}));
  // The other key on its own.
  dialog.Combo(1036)->setCurrentIndex(1);
  EXPECT_EQ(ini.Key("IsDelHotKey2"), "1");
  EXPECT_TRUE(frame.captureOff);
  EXPECT_EQ(ini.Key("IsDelHotKey1"), "0");
  // Cancel undoes nothing.
  dialog.findChild<QPushButton*>("2")->click();
  EXPECT_EQ(ini.Key("IsDelHotKey2"), "1");
}

TEST_F(LocalSettings, MeetingParametersOpenOnTheRoom) {
  frame.parameters.conferenceMode = 1;
  frame.parameters.recordingAllowed = true;
  frame.parameters.videoPolling = true;
  CRoomValidSetting dialog(frame, prompter);
  const std::pair<int, bool> checked[] = {{1185, false}, {1186, true},  {1187, false}, {1188, true},
                                          {1189, true},  {1190, false}, {1191, true},  {1192, false},
                                          {1193, true},  {1194, false}, {1195, false}, {1196, true}};
  for (auto [id, on] : checked) {
    ASSERT_TRUE(dialog.Button(id)) << id;
    EXPECT_EQ(dialog.Button(id)->isChecked(), on) << id;
  }
  EXPECT_EQ(dialog.Button(1186)->text(), "主席控制模式");
  EXPECT_EQ(dialog.Button(1196)->text(), "观众允许视频轮巡");
  EXPECT_EQ(dialog.Values(), (meetingparameters::Choice{1, 1, 0, 0, 0, 1}));
  dialog.show();
  EXPECT_TRUE(SaveGrab(dialog, "meeting-parameters"));
}

TEST_F(LocalSettings, MeetingParametersRefusedToAMemberAndAskedOfTheChairman) {
  CRoomValidSetting dialog(frame, prompter);
  dialog.show();
  // A member is told and nothing goes out; the dialog stays.
  frame.chairman = false;
  dialog.OnOK();
  ASSERT_EQ(prompter.ShownBoxes().size(), 1u);
  EXPECT_EQ(prompter.ShownBoxes()[0].kind, Shown::Info);
  EXPECT_EQ(prompter.ShownBoxes()[0].caption, "提示");
  EXPECT_EQ(prompter.LastText(), "只有主席权限才能进行会议参数设置");
  EXPECT_TRUE(frame.calls.empty());
  EXPECT_TRUE(dialog.isVisible());
  // The chairman answering No sends nothing and the dialog stays.
  frame.chairman = true;
  prompter.QueueAnswer(false);
  dialog.OnOK();
  EXPECT_EQ(prompter.LastText(), "是否需要修改会议参数?");
  EXPECT_EQ(prompter.ShownBoxes().back().kind, Shown::Question);
  EXPECT_TRUE(frame.sent.empty());
  EXPECT_TRUE(frame.calls.empty());
  EXPECT_TRUE(dialog.isVisible());
}

TEST_F(LocalSettings, MeetingParametersRecordAndWhatTheSenderKeeps) {
  frame.parameters.silenceDetection = true;  // the room's own, carried in the tens digit
  CRoomValidSetting dialog(frame, prompter);
  dialog.show();
  // Free mode, recording allowed, sound on, pop-up allowed, no
  // confirmation box, polling allowed.
  for (int id : {1185, 1188, 1190, 1192, 1193, 1196}) dialog.Button(id)->setChecked(true);
  prompter.QueueAnswer(true);
  dialog.findChild<QPushButton*>("1")->click();
  ASSERT_EQ(frame.sent.size(), 1u);
  const std::vector<uint8_t>& r = frame.sent[0];
  ASSERT_EQ(r.size(), 96u);
  EXPECT_EQ(r[0], 0xFF);
  EXPECT_EQ(r[1], 87);
  EXPECT_EQ(r[42], 0);  // no header field set but the type
  EXPECT_EQ(IntAt(r, 76), 3);
  EXPECT_EQ(IntAt(r, 80), 0);
  EXPECT_EQ(IntAt(r, 84), 1);
  EXPECT_EQ(IntAt(r, 88), 11);
  EXPECT_EQ(IntAt(r, 92), 101);
  EXPECT_EQ(frame.calls, (std::vector<std::string>{"send", "mode 0", "mode text", "store"}));
  EXPECT_TRUE(frame.texts.empty());  // free mode: no text
  EXPECT_EQ(frame.stored, (meetingparameters::Applied{0, true, true, 1, 0, 1}));
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(LocalSettings, ChairmanControlWithoutAConnectionHoldsHere) {
  frame.connected = false;
  CRoomValidSetting dialog(frame, prompter);
  dialog.show();
  dialog.Button(1186)->setChecked(true);
  prompter.QueueAnswer(true);
  dialog.OnOK();
  EXPECT_TRUE(frame.sent.empty());
  EXPECT_EQ(frame.calls, (std::vector<std::string>{"send", "mode 1", "mode text", "store"}));
  EXPECT_EQ(frame.texts, (std::vector<std::string>{"现在的工作模式为主席控制模式"}));
  EXPECT_EQ(frame.parameters.conferenceMode, 1);
}

TEST_F(LocalSettings, PermissionsShowTheFlags) {
  frame.forbidden.camera = true;
  frame.forbidden.documents = true;
  CSystemSettingDlg dialog(frame, prompter);
  EXPECT_EQ(dialog.Combo(1249)->currentIndex(), 0);
  EXPECT_EQ(dialog.Combo(1265)->currentIndex(), 1);
  EXPECT_EQ(dialog.Combo(1266)->currentIndex(), 0);
  EXPECT_EQ(dialog.Combo(1267)->currentIndex(), 1);
  EXPECT_EQ(dialog.Combo(1265)->itemText(1), "禁止");
  EXPECT_TRUE(frame.calls.empty());
  // Shown again: fresh positions, still nothing done.
  frame.forbidden = {true, false, true, false};
  dialog.ShowPermissions();
  EXPECT_EQ(dialog.Combo(1249)->currentIndex(), 1);
  EXPECT_EQ(dialog.Combo(1265)->currentIndex(), 0);
  EXPECT_EQ(dialog.Combo(1266)->currentIndex(), 1);
  EXPECT_EQ(dialog.Combo(1267)->currentIndex(), 0);
  EXPECT_TRUE(frame.calls.empty());
  dialog.show();
  EXPECT_TRUE(SaveGrab(dialog, "local-permissions"));
}

TEST_F(LocalSettings, PermissionChoices) {
  struct Case {
    const char* name;
    int combo, index;
    bool answer;
    std::vector<std::string> calls;
    std::string box;  // the last box's text
    std::vector<std::pair<int, int>> syncs;
    std::vector<std::string> messages;
    int after;  // the combo's position afterwards
  } cases[] = {
      {"microphone allowed",
       1249,
       0,
       true,
       {"microphone allowed", "restart audio", "mixer"},
       "麦克风权限已经打开",
       {},
       {},
       0},
      {"microphone forbidden",
       1249,
       1,
       true,
       {"microphone forbidden", "audio device off", "microphone button"},
       "麦克风会被禁止，是否禁止麦克风？",
       {},
       {},
       1},
      {"microphone kept", 1249, 1, false, {}, "麦克风会被禁止，是否禁止麦克风？", {}, {}, 0},
      {"camera allowed",
       1265,
       0,
       true,
       {"camera allowed", "rebuild capture"},
       "摄像头权限已经打开",
       {},
       {},
       0},
      {"camera forbidden",
       1265,
       1,
       true,
       {"camera forbidden", "video device off"},
       "摄像头会被禁止，是否禁止摄像头？",
       {},
       {},
       1},
      {"camera kept", 1265, 1, false, {}, "摄像头会被禁止，是否禁止摄像头？", {}, {}, 0},
      // Not sharing now: only the flags.
      {"screen forbidden while not sharing",
       1266,
       1,
       true,
       {"screen forbidden"},
       "屏幕共享会被禁止，是否禁止本地屏幕共享？",
       {},
       {},
       1},
      {"screen allowed", 1266, 0, true, {"screen allowed"}, "本地屏幕共享权限已经打开", {}, {}, 0},
      {"documents forbidden",
       1267,
       1,
       true,
       {"documents forbidden", "content off"},
       "协同文档会被禁止，是否禁止本地协同文档？",
       {{3, 0}},
       {"已取消本地的文档共享"},
       1},
      {"documents allowed",
       1267,
       0,
       true,
       {"documents allowed", "content on"},
       "本地协同文档权限已经打开",
       {},
       {},
       0},
      {"documents kept", 1267, 1, false, {}, "协同文档会被禁止，是否禁止本地协同文档？", {}, {}, 0},
  };
  for (const Case& c : cases) {
    RecordingFrame f;
    ui::ScriptedPrompter p;
    // Allowing starts from a forbidden flag, so that the choice is a change.
    if (c.index == 0) f.forbidden = {true, true, true, true};
    CSystemSettingDlg dialog(f, p);
    p.QueueAnswer(c.answer);
    dialog.Combo(c.combo)->setCurrentIndex(c.index);
    EXPECT_EQ(f.calls, c.calls) << c.name;
    EXPECT_EQ(p.LastText(), c.box) << c.name;
    EXPECT_EQ(p.ShownBoxes().back().caption, "提示") << c.name;
    EXPECT_EQ(p.ShownBoxes().back().kind, c.index == 1 ? Shown::Question : Shown::Info) << c.name;
    EXPECT_EQ(f.syncs, c.syncs) << c.name;
    EXPECT_EQ(f.systemMessages, c.messages) << c.name;
    EXPECT_EQ(dialog.Combo(c.combo)->currentIndex(), c.after) << c.name;
  }
}

TEST_F(LocalSettings, ScreenSharingForbiddenWhileSharingEndsIt) {
  frame.sharing = true;
  CSystemSettingDlg dialog(frame, prompter);
  prompter.QueueAnswer(true);
  dialog.Combo(1266)->setCurrentIndex(1);
  EXPECT_EQ(frame.calls, (std::vector<std::string>{"screen forbidden"}));
  EXPECT_EQ(frame.syncs, (std::vector<std::pair<int, int>>{{4, 0}}));
  EXPECT_EQ(frame.systemMessages, (std::vector<std::string>{"已取消本地的屏幕共享"}));
}

TEST_F(LocalSettings, PermissionQuestionAnsweredAfterTheDialogWentDoesNothing) {
  prompter.Hold(true);
  {
    CSystemSettingDlg dialog(frame, prompter);
    dialog.Combo(1265)->setCurrentIndex(1);
  }
  EXPECT_EQ(prompter.Release(), 1u);
  EXPECT_TRUE(frame.calls.empty());
}

}  // namespace
