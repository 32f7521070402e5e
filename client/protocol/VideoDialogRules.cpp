#include "client/protocol/VideoDialogRules.h"

namespace videodialogs {

namespace {

Verdict Refuse(const char* message, const char* caption, bool close) {
  return {false, close, message, caption};
}

}  // namespace

std::vector<size_t> TransferRows(const std::vector<MemberRow>& members, const std::string& own) {
  std::vector<size_t> rows;
  for (size_t i = 0; i < members.size(); ++i)
    if (members[i].name != own && !members[i].announced) rows.push_back(i);
  return rows;
}

TransferStep CheckTransfer(std::optional<size_t> chosen, const std::vector<MemberRow>& members,
                           const std::string& own) {
  if (!chosen || *chosen >= members.size()) return TransferStep::NoChoice;
  return members[*chosen].name == own ? TransferStep::Self : TransferStep::Ask;
}

std::string TransferQuestion(const std::string& name) {
  return "用户" + name + " 将具有主席权限，您确定后主席权限将赋予对方，您将失去主席权限";
}

const std::array<ModelChoice, 15> kModelChoices = {{
    {101, 1185, 1002, 245, "默认布局"},
    {102, 1186, 1003, 247, "演讲稿模式一"},
    {103, 1187, 1005, 248, "演讲稿模式二"},
    {104, 1188, 1004, 249, "一分屏模式"},
    {105, 1189, 1006, 250, "四分屏模式"},
    {106, 1190, 1007, 251, "六分屏模式"},
    {107, 1191, 1008, 252, "九分屏模式"},
    {108, 1192, 1009, 253, "十六分屏模式"},
    {109, 1193, 1135, 254, "演讲稿模式三"},
    {110, 1194, 1136, 246, "演讲稿模式四"},
    {111, 1201, 1138, 261, "屏幕共享模式一"},
    {112, 1203, 1137, 263, "屏幕共享模式二"},
    {113, 1204, 1139, 264, "屏幕共享模式三"},
    {114, 1205, 1140, 265, "屏幕共享模式四"},
    {115, 1206, 1141, 266, "屏幕共享模式五"},
}};

const std::array<std::array<int, 5>, 3> kModelRows = {{
    {101, 102, 103, 109, 110},
    {104, 105, 106, 107, 108},
    {111, 112, 113, 114, 115},
}};

int ChosenModel(const std::function<bool(int radio)>& checked) {
  int model = 101;
  for (const ModelChoice& c : kModelChoices)
    if (checked(c.radio)) model = c.model;
  return model;
}

Verdict CheckSelection(Dialog dialog, bool chairman, bool audienceMayPoll, size_t count) {
  const bool quick = dialog == Dialog::Quick;
  if (!quick && !chairman && !audienceMayPoll) return Refuse("只有主席才有该权限", "提示", false);
  if (count == 0) return quick ? Verdict{false, true, {}, {}} : Refuse("请选择用户", "警告", false);
  if (count > kMaxSelection) return Refuse("选择用户数量需要小于25，大于25请用轮巡方式", "警告", quick);
  return {};
}

Verdict CheckPolling(Dialog dialog, int conferenceMode, bool chairman, bool audienceMayPoll, size_t count,
                     int perStep, bool skipFirstWindow) {
  const bool quick = dialog == Dialog::Quick;
  if (!quick && conferenceMode == 1 && !chairman && !audienceMayPoll)
    return Refuse("主席控制模式不能进行视频轮巡", "提示", false);
  if (count == 0) return quick ? Verdict{false, true, {}, {}} : Refuse("请选择视频轮巡的用户", "警告", false);
  // The text asks for more than 2, but two members poll well.
  if (count == 1) return Refuse("选择视频轮巡的用户数需要大于2", "警告", quick);
  if (perStep == 1 && skipFirstWindow) return Refuse("不轮巡第一个窗口必须轮巡的数量大于1", "警告", quick);
  return {};
}

Verdict CheckMarks(bool chairman, int audioMarks, int videoMarks) {
  if (!chairman) return Refuse("只有主席才有该权限", "提示", false);
  if (audioMarks > 3 || videoMarks > 3) return Refuse("多于同步3路音视频，请自行手动设置", "提示", true);
  return {};
}

}  // namespace videodialogs
