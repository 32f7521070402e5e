#include "client/shell/rules/CommandTable.h"

#include "client/protocol/VideoLayout.h"

namespace {

using M = CommandMenu;
using R = StateRule;

constexpr CommandRow kCommands[] = {
    // 用户控制
    {32894, M::UserControl, "申请发言", R::SpeakText},
    {32895, M::UserControl, "主席权限申请", R::NotChairman},
    {33148, M::UserControl, "语音激励", R::VoiceActivationTick},
    {33110, M::UserControl, "点对点音视频连线", R::Always},
    {33122, M::UserControl, "点对多点音频连线", R::Always},
    // Leaving the room for another on the same login (an id of this
    // program's own: the menu has none for it).
    {40002, M::UserControl, "切换会议室", R::Always},
    // 主席控制
    {33106, M::Chairman, "主席权限转移", R::Chairman},
    {32919, M::Chairman, "自由模式", R::ChairmanFreeMode},
    {32918, M::Chairman, "主席控制模式", R::ChairmanControlMode},
    {33006, M::Chairman, "自动同步视频切换", R::ChairmanAutoSync},
    {33100, M::Chairman, "主席快速设置模式", R::Always},
    {33015, M::Chairman, "锁定会议", R::ChairmanLocked},
    {32921, M::Chairman, "一键关闭所有用户切换数据", R::Chairman},
    {33023, M::Chairman, "远程设置视频", R::Chairman},
    {33025, M::Chairman, "远程设置音频", R::Chairman},
    {33146, M::Chairman, "等候室（审批）", R::WaitingRoom},
    {32939, M::Chairman, "视频轮巡", R::Always},
    {33048, M::Chairman, "视频非同步切换", R::Always},
    {33063, M::Chairman, "会议参数设置", R::Always},
    {33004, M::Chairman, "会议管理（超级管理员）", R::Always},
    {33096, M::Chairman, "会议管理（部门管理员）", R::Always},
    // 会议布局
    {32812, M::MeetingSplit, "视频一分屏", R::SplitTick},
    {33029, M::MeetingSplit, "视频二分屏", R::SplitTick},
    {32808, M::MeetingSplit, "视频四分屏", R::SplitTick},
    {32967, M::MeetingSplit, "视频六分屏", R::SplitTick},
    {33043, M::MeetingSplit, "视频八分屏", R::SplitTick},
    {32811, M::MeetingSplit, "视频九分屏", R::SplitTick},
    {33092, M::MeetingSplit, "视频十二分屏", R::SplitTick},
    {32957, M::MeetingSplit, "视频十六分屏", R::SplitTick},
    {33039, M::MeetingSplit, "视频二十五分屏", R::SplitTick},
    {32963, M::MeetingSplit, "视频一分屏全屏", R::Always},
    {33031, M::MeetingSplit, "视频二分屏全屏", R::Always},
    {32964, M::MeetingSplit, "视频四分屏全屏", R::Always},
    {32969, M::MeetingSplit, "视频六分屏全屏", R::Always},
    {33045, M::MeetingSplit, "视频八分屏全屏", R::Always},
    {32965, M::MeetingSplit, "视频九分屏全屏", R::Always},
    {33193, M::MeetingSplit, "视频十二分屏全屏", R::Always},
    {32959, M::MeetingSplit, "视频十六分屏全屏", R::Always},
    {33041, M::MeetingSplit, "视频二十五分屏全屏", R::Always},
    // 系统设置
    {32913, M::System, "音频设置", R::Always},
    {33139, M::System, "本地权限设置", R::Always},
    {33057, M::System, "双屏幕显示设置", R::DualMonitorTick},
    {32977, M::System, "横幅设置", R::Always},
    {33142, M::System, "系统热键", R::Always},
    {33102, M::System, "自动登录", R::AutoRunTick},
    {33094, M::System, "修改登录密码", R::Always},
    // The network class and the bandwidth limits (an id of this program's
    // own: the menu has none for it).
    {40001, M::System, "网络设置", R::Always},
    // 视频
    {32911, M::Video, "视频设置", R::Always},
    {32908, M::Video, "视频效果设置", R::Always},
    {33144, M::Video, "虚拟背景", R::Always},
    {32999, M::Video, "采集卡输入设置", R::Always},
    {32934, M::Video, "云台控制设置", R::Always},
    {32928, M::Video, "本地云台控制", R::PtzToolbarTick},
    {33108, M::Video, "监控摄像机设置", R::Always},
    // 窗口布局
    {32814, M::Window, "关闭视频窗口", R::Always},
    {32816, M::Window, "打开视频窗口", R::Always},
    {32819, M::Window, "关闭文本信息", R::Always},
    {32820, M::Window, "打开文本信息", R::Always},
    {33001, M::Window, "窗口布局选择", R::Always},
    {32899, M::Window, "打开电子白板", R::Always},
    {32901, M::Window, "打开Cobro协同浏览", R::Always},
    {32990, M::Window, "电子白板全屏", R::Always},
    // 数据功能
    {32981, M::Data, "打开协同文档(PDF、PPT、WORD、EXCEL等)", R::Always},
    {33027, M::Data, "会议室设置", R::Always},
    {32946, M::Data, "文件共享", R::Always},
    // A file straight to one member (an id of this program's own: the menu
    // has none for it).
    {40003, M::Data, "P2P文件传输", R::Always},
    {33037, M::Data, "即时公告", R::Always},
    {33114, M::Data, "历史消息", R::Always},
    {32978, M::Data, "投票管理", R::Always},
    {32980, M::Data, "在线投票", R::Always},
    {33124, M::Data, "会议签到", R::Always},
    {32975, M::Data, "屏幕截屏 CTRL+ALT+W", R::Always},
    {33133, M::Data, "个人笔记", R::Always},
    {33127, M::Data, "计时器", R::Always},
    {33112, M::Data, "数据传输率统计", R::Always},
    // 语音文字转换
    {33135, M::Speech, "实时音频转文字", R::Always},
    {33137, M::Speech, "实时文字转语音", R::Always},
    // 流媒体播放
    {33008, M::Streaming, "会议室背景立体声", R::Always},
    {33010, M::Streaming, "协同播放流媒体(主席)", R::Always},
    {33061, M::Streaming, "远程接收流媒体", R::Always},
    // 录像
    {32996, M::Recording, "开始录制", R::ScreenRecordIdle, "全屏录制"},
    {32997, M::Recording, "停止录制", R::ScreenRecording, "全屏录制"},
    {32838, M::Recording, "开始录制", R::LocalRecordIdle, "本地录制"},
    {32839, M::Recording, "停止录制", R::LocalRecording, "本地录制"},
    {33116, M::Recording, "自动录像设置", R::Always},
    {33131, M::Recording, "浏览服务器录像", R::Always},
    {33013, M::Recording, "回放本地录像", R::Always},
    // 帮助
    {32932, M::Help, "公司网址", R::Always},
    {32943, M::Help, "在线升级", R::Always},
    {32897, M::Help, "关       于", R::Always},
    // The tray menu: its first item is the default (a double click).
    {32844, M::Tray, "打开主窗口", R::Always},
    {32843, M::Tray, "退出", R::Always},
};

constexpr const char* kMenuTitles[] = {"用户控制(&U)",   "主席控制(&M)", "会议布局(&L)", "系统设置(&E)",
                                       "视频(&V)",       "窗口布局(&W)", "数据功能(&F)", "语音文字转换",
                                       "流媒体播放(&B)", "录像(&R)",     "帮助(&H)",     ""};

}  // namespace

const char* MenuTitle(CommandMenu menu) { return kMenuTitles[static_cast<size_t>(menu)]; }

std::span<const CommandRow> Commands() { return kCommands; }

const CommandRow* FindCommand(int id) {
  for (const CommandRow& row : kCommands)
    if (row.id == id) return &row;
  return nullptr;
}

CommandState StateOf(const CommandRow& row, bool hasHandler, const CommandFacts& f) {
  CommandState s;
  auto tick = [&](bool enabled, bool checked) {
    s.enabled = enabled;
    s.checkable = true;
    s.checked = checked;
  };
  switch (row.rule) {
    case R::Always:
      s.enabled = true;
      break;
    case R::Chairman:
      s.enabled = f.chairman;
      break;
    case R::NotChairman:
      s.enabled = !f.chairman;
      break;
    case R::ChairmanFreeMode:
      tick(f.chairman, f.conferenceMode == 0);
      break;
    case R::ChairmanControlMode:
      tick(f.chairman, f.conferenceMode == 1);
      break;
    case R::ChairmanAutoSync:
      tick(f.chairman, f.autoVideoSync);
      break;
    case R::ChairmanLocked:
      tick(f.chairman, f.meetingLocked);
      break;
    case R::LocalRecordIdle:
      s.enabled = !f.localRecording;
      break;
    case R::LocalRecording:
      s.enabled = f.localRecording;
      break;
    case R::ScreenRecordIdle:
      s.enabled = !f.screenRecording;
      break;
    case R::ScreenRecording:
      s.enabled = f.screenRecording;
      break;
    case R::SpeakText:
      s.enabled = true;
      s.text = f.maySpeak ? "取消发言" : "申请发言";
      break;
    case R::DualMonitorTick:
      tick(true, f.dualMonitor);
      break;
    case R::AutoRunTick:
      tick(true, f.autoRun);
      break;
    case R::PtzToolbarTick:
      tick(true, f.ptzToolbarShown);
      break;
    case R::VoiceActivationTick:
      tick(true, f.voiceActivation);
      break;
    case R::SplitTick: {
      const videolayout::SplitCommand* split = videolayout::SplitByCommand(row.id);
      tick(true, split && split->panes == f.videoPanes);
      break;
    }
    case R::WaitingRoom:
      s.enabled = f.chairman && f.roomUsesWaitingRoom;
      break;
  }
  if (!hasHandler) s.enabled = false;
  return s;
}
