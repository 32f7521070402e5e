// The sign-in dialog on Qt's offscreen platform against a real DIZ in the
// test's network namespace: alice (the chairman), bob and carol are cores
// whose dispatchers answer as their users would; alice's sign-in runs in the
// dialog with the count-down ticked by the test. An asked sign-in of one
// minute (bob agrees, carol does not) ending by the count-down, stored and
// listed, its history exported, cleared and exported again; an automatic
// one without a limit that signs a newcomer; and what the DIZ refuses of a
// member: a sign-in notice, a stored sign-in, and a reply naming another.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

#include "client/content/rules/ChatFormat.h"
#include "client/core/DizFixture.h"
#include "client/core/MeetingContent.h"
#include "client/core/MeetingDispatcher.h"
#include "client/signin/CoreSignInLink.h"
#include "client/signin/SignInState.h"
#include "client/signin/ui/CSignHistroyRecordDlg.h"
#include "client/signin/ui/CSignMainDlg.h"
#include "client/signin/ui/CSignRecordDlg.h"
#include "client/signin/ui/CSignStart.h"
#include "common/records/ProtocolRecords.h"
#include "support/BuildPath.h"
#include "support/OffscreenApp.h"
#include "support/QtPump.h"
#include "ui/ScriptedPrompter.h"

using namespace coretest;

namespace {

using testsupport::Pump;

void Grab(QWidget& w, const std::string& file) {
  std::filesystem::create_directories(ARTIFACT_DIR);
  w.show();
  QApplication::processEvents();
  EXPECT_TRUE(w.grab().save(QString::fromStdString((std::filesystem::path(ARTIFACT_DIR) / file).string())));
}

QString Cell(QTableWidget* list, int row, int column) {
  auto* item = list->item(row, column);
  return item ? item->text() : QString("<none>");
}

// The dispatcher's sign-in calls, moved to the test's (window) thread.
class Content : public MeetingContent {
 public:
  explicit Content(SignInState& state) : m_state(state) {}
  void AddSigner(const std::string& name) override {
    QMetaObject::invokeMethod(qApp, [this, name] { m_state.AddSigner(name); });
  }
  void MemberArrived(const std::string& name) override {
    QMetaObject::invokeMethod(qApp, [this, name] { m_state.MemberArrived(name); });
  }

 private:
  SignInState& m_state;
};

class SignIn : public DizFixture {
 protected:
  void SetUp() override {
    testsupport::App();
    StartDiz({{"alice", "a1", 1}, {"bob", "b1"}, {"carol", "c1"}, {"dave", "d1"}},
             {testclient::Room(1, "晨会室")});
    if (IsSkipped()) return;
    alice = Join("alice", "a1", nullptr, 1, true);
    bob = Join("bob", "b1", nullptr, 0, true);
    carol = Join("carol", "c1", nullptr, 0, true);
    carol->effects.answer = false;  // carol does not take part
    link = std::make_unique<CoreSignInLink>(alice->core());
    state = std::make_unique<SignInState>(*link);
    content = std::make_unique<Content>(*state);
    alice->core().Dispatcher().SetContent(content.get());
    dialog = std::make_unique<CSignMainDlg>(*state, *link, prompter);
    link->startTimer = [this] { ++timerStarts; };
    link->stopTimer = [this] { ++timerStops; };
    link->ended = [this] {
      prompter.Inform("提示", "签到结束");
      dialog->RequestSignHistory();
    };
    prompter.SetDefaultAnswer(true);
    ASSERT_TRUE(Pump([&] { return alice->core().State().Members().size() == 3; }));
  }
  void TearDown() override {
    if (alice) alice->core().Dispatcher().SetContent(nullptr);
    dialog.reset();
    bob.reset();
    carol.reset();
    alice.reset();
    DizFixture::TearDown();
  }

  // Every second of the frame's timer, and the start page's after it.
  void Tick(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      state->Tick();
      dialog->m_start->OnTimer();
    }
  }

  std::vector<CSignRecord> WaitHistory(size_t records) {
    EXPECT_TRUE(Pump([&] { return link->History().size() == records; })) << records;
    return link->History();
  }

  ui::ScriptedPrompter prompter;
  std::unique_ptr<CoreHarness> alice, bob, carol;
  std::unique_ptr<CoreSignInLink> link;
  std::unique_ptr<SignInState> state;
  std::unique_ptr<Content> content;
  std::unique_ptr<CSignMainDlg> dialog;
  int timerStarts = 0, timerStops = 0;
};

TEST_F(SignIn, AskedMinuteSignsWhoAgreesEndsByTheCountdownAndIsListedExportedAndCleared) {
  CSignStart& start = *dialog->m_start;
  EXPECT_EQ(start.CountdownText(), "00 : 01 : 00");
  EXPECT_EQ(start.m_start->text(), "开始签到");
  start.m_fiveMinutes->click();
  EXPECT_EQ(start.CountdownText(), "00 : 05 : 00");
  start.m_oneMinute->click();
  start.m_manner->setCurrentIndex(1);  // "手动签到"
  start.m_content->setText("晨会");
  start.OnStart();
  EXPECT_EQ(start.m_start->text(), "结束签到");
  EXPECT_TRUE(start.TimerRunning());
  EXPECT_EQ(timerStarts, 1);
  // bob agrees, carol does not.
  ASSERT_TRUE(
      bob->effects.lines.Wait("request " + std::to_string(int(WindowEffects::Request::SignIn)) + " alice"));
  ASSERT_TRUE(carol->effects.lines.WaitPrefix("request "));
  ASSERT_TRUE(Pump([&] { return state->Live().count == 2; }));
  EXPECT_EQ(state->Live().JoinedSigners(), "alice(主席),bob");

  CSignRecordDlg& live = *dialog->m_record;
  live.OnTimer();
  ASSERT_EQ(live.m_list->rowCount(), 1);
  EXPECT_EQ(Cell(live.m_list, 0, 0), "0");
  EXPECT_EQ(Cell(live.m_list, 0, 2), "2");
  EXPECT_EQ(Cell(live.m_list, 0, 3), "正在签到");
  EXPECT_EQ(live.m_signers->text(), "alice(主席),bob");
  EXPECT_EQ(live.m_content->text(), "晨会");
  dialog->m_sheet->setCurrentWidget(&live);
  Grab(*dialog, "signin-live.png");

  Tick(1);
  EXPECT_EQ(start.CountdownText(), "00 : 00 : 59");
  dialog->m_sheet->setCurrentWidget(dialog->m_start);
  Grab(*dialog, "signin-running.png");
  Tick(58);
  EXPECT_TRUE(state->Running());
  EXPECT_EQ(prompter.Count(ui::ScriptedPrompter::Shown::Info), 0u);
  Tick(1);
  EXPECT_FALSE(state->Running());
  EXPECT_EQ(prompter.LastText(), "签到结束");
  EXPECT_EQ(start.CountdownText(), "00 : 01 : 00");
  EXPECT_EQ(start.m_start->text(), "开始签到");
  EXPECT_FALSE(start.TimerRunning());
  EXPECT_TRUE(start.m_oneMinute->isChecked());
  live.OnTimer();
  EXPECT_EQ(Cell(live.m_list, 0, 3), "签到结束");

  // Stored and listed (the end asked for the history).
  const auto history = WaitHistory(1);
  EXPECT_EQ(history[0].userNames, "alice(主席),bob");
  EXPECT_EQ(history[0].count, 2);
  EXPECT_EQ(history[0].content, "晨会");
  CSignHistroyRecordDlg& page = *dialog->m_history;
  page.OnTimer();
  ASSERT_EQ(page.m_list->rowCount(), 1);
  EXPECT_EQ(Cell(page.m_list, 0, 0), "1");
  EXPECT_EQ(Cell(page.m_list, 0, 1).toStdString(), history[0].signTime);
  EXPECT_EQ(Cell(page.m_list, 0, 3), "结束");
  page.m_list->selectRow(0);
  EXPECT_EQ(page.m_names->text(), "alice(主席),bob");
  EXPECT_EQ(page.m_content->text(), "晨会");
  dialog->m_sheet->setCurrentWidget(&page);
  Grab(*dialog, "signin-history.png");

  const std::filesystem::path file = dir / "SignInfo.xlsx";
  prompter.QueueFile(file.string());
  page.OnExport();
  EXPECT_EQ(prompter.LastText(), "生成Excel成功");
  EXPECT_TRUE(std::filesystem::is_regular_file(file));

  // Cleared: the rows go, the history stays, so the export still writes the
  // last list's record; the server's list is then empty.
  page.OnClear();
  EXPECT_EQ(prompter.ShownBoxes().back().text, "是否删除这个会议室所有历史的签到记录");
  EXPECT_EQ(page.m_list->rowCount(), 0);
  page.OnTimer();
  EXPECT_EQ(page.m_list->rowCount(), 0);
  std::filesystem::remove(file);
  prompter.QueueFile(file.string());
  page.OnExport();
  EXPECT_EQ(prompter.LastText(), "生成Excel成功");
  EXPECT_GT(std::filesystem::file_size(file), 0u);
  dialog->RequestSignHistory();
  WaitHistory(0);
}

TEST_F(SignIn, AutomaticWithoutALimitSignsEveryoneAndTheNewcomerAndStoresTheEndByHand) {
  CSignStart& start = *dialog->m_start;
  start.m_noLimit->click();
  EXPECT_EQ(start.CountdownText(), "00 : 00 : 00");
  start.OnStart();
  EXPECT_EQ(timerStarts, 0);
  EXPECT_FALSE(start.TimerRunning());
  // The chairman first, then the others in the user list's order.
  std::string everyone = "alice(主席)";
  for (const UserListEntry& m : alice->core().State().Members())
    if (m.name != "alice") everyone += "," + m.name;
  EXPECT_EQ(state->Live().JoinedSigners(), everyone);
  auto dave = Join("dave", "d1", nullptr, 0, true);
  ASSERT_TRUE(Pump([&] { return state->Live().count == 4; }));
  EXPECT_EQ(state->Live().signers.back(), "dave");
  EXPECT_EQ(start.CountdownText(), "00 : 00 : 00");
  // Reopened while it runs: the content copy and the running button.
  dialog->m_sheet->setCurrentWidget(dialog->m_record);
  dialog->m_sheet->setCurrentWidget(dialog->m_start);
  EXPECT_EQ(start.m_start->text(), "结束签到");
  EXPECT_TRUE(start.m_noLimit->isChecked());
  start.OnStart();  // "结束签到"
  EXPECT_EQ(start.m_start->text(), "开始签到");
  EXPECT_TRUE(start.m_content->text().isEmpty());
  EXPECT_EQ(start.CountdownText(), "00 : 01 : 00");
  EXPECT_EQ(prompter.LastText(), "签到结束");
  const auto history = WaitHistory(1);
  EXPECT_EQ(history[0].userNames, everyone + ",dave");
  EXPECT_EQ(history[0].count, 4);
}

TEST_F(SignIn, TheDizRefusesAMembersNoticeAndRecordAndStampsTheRepliesSender) {
  // A member's notice to carol is not forwarded: the chat after it arrives
  // first.
  bob->core().SendControl(ControlType::SignInNotice, {.room = true, .nameA = "bob", .nameB = "carol"});
  bob->core().SendControl(ControlType::SignInNotice, {.room = true, .nameA = "bob"});
  ASSERT_TRUE(bob->core().Dispatcher().SendChat("carol", "after", chatformat::NormalFormat()));
  ASSERT_TRUE(carol->effects.lines.WaitPrefix("chat bob|after"));
  EXPECT_EQ(carol->effects.lines.CountPrefix("request "), 0u);

  // A reply that names carol as its sender reaches alice as bob's.
  bob->core().SendControl(ControlType::SignInReply, {.room = true, .nameA = "alice", .nameB = "carol"});
  ASSERT_TRUE(Pump([&] { return state->Live().count == 1; }));
  EXPECT_EQ(state->Live().signers, (std::vector<std::string>{"bob"}));

  // A member's stored sign-in is dropped; his own list request after it
  // finds nothing.
  CSignRecord forged;
  forged.roomId = 1;
  forged.signTime = "2026-12-17 08:00:00";
  forged.AddSigner("bob", true);
  ControlPacket store(ControlType::AdminMessage);
  store.p43 = 25;
  store.room = 1;
  ASSERT_TRUE(
      bob->core().SendRecord(ConferenceCore::Link::Control, WithText(store, CSignDoc::WireTextOf(forged))));
  CoreSignInLink bobs(bob->core());
  const std::string listed = "changed " + std::to_string(int(WindowEffects::Change::Lists));
  const auto before = bob->effects.lines.CountPrefix(listed);
  ASSERT_TRUE(bobs.RequestHistory());
  ASSERT_TRUE(Pump([&] { return bob->effects.lines.CountPrefix(listed) > before; }));
  EXPECT_TRUE(bobs.History().empty());
  // The chairman's is stored.
  state->Start(false, "", SignInState::kNoLimit);
  state->EndSignIn();
  WaitHistory(1);
}

}  // namespace
