// The vote dialogs on Qt's offscreen platform against a real DIZ in the
// test's network namespace: alice (the chairman), bob and carol are cores
// whose dispatchers keep the vote lists the dialogs redraw from, and the
// prompter is scripted. The editing dialog's checks in order (199 and 200,
// 99 and 100 bytes, one and two options, "-" on none, the labels up to "~"),
// a vote of more than 923 bytes stored whole, the edit's options, publish
// and end, the ballot's checks, a second ballot, anonymous and named
// results, and the lists' redraw rules.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "client/controls/CEditListCtrl.h"
#include "client/core/DizFixture.h"
#include "client/core/MeetingDispatcher.h"
#include "client/votes/VoteRequests.h"
#include "client/votes/VoteRules.h"
#include "client/votes/ui/CVoteListDlg.h"
#include "client/votes/ui/CVoteResult.h"
#include "client/votes/ui/CVotingDlg.h"
#include "client/votes/ui/CvoteDlg.h"
#include "common/ado/CAdoConnection.h"
#include "common/ado/CAdoRecordSet.h"
#include "support/BuildPath.h"
#include "support/OffscreenApp.h"
#include "support/QtPump.h"
#include "ui/ScriptedPrompter.h"

using namespace coretest;
using testclient::TestRoom;
using testclient::TestUser;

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

// The dialog of that kind the parent opened last and still shows (those
// closed before wait for their deletion).
template <class D>
D* Opened(QWidget& parent) {
  D* last = nullptr;
  for (D* d : parent.findChildren<D*>())
    if (d->isVisible()) last = d;
  return last;
}

std::string Chinese(size_t characters) {
  std::string s;
  for (size_t i = 0; i < characters; ++i) s += "票";  // two bytes of code page 936
  return s;
}

class VoteDialogs : public DizFixture {
 protected:
  void SetUp() override {
    testsupport::App();
    StartDiz({{"alice", "a1", 1}, {"bob", "b1"}, {"carol", "c1"}}, {testclient::Room(1, "Room1")});
    if (IsSkipped()) return;
    alice = Join("alice", "a1", nullptr, 1, true);
    bob = Join("bob", "b1", nullptr, 0, true);
    carol = Join("carol", "c1", nullptr, 0, true);
    prompter.SetDefaultAnswer(true);
  }
  void TearDown() override {
    alice.reset();
    bob.reset();
    carol.reset();
    DizFixture::TearDown();
  }

  // The number of list replies `h` has had.
  static size_t ListReplies(CoreHarness& h) {
    return h.effects.lines.CountPrefix("changed " + std::to_string(int(WindowEffects::Change::Lists)));
  }
  // Waits for the list reply after `before` replies.
  static bool WaitReply(CoreHarness& h, size_t before) {
    return Pump([&] { return ListReplies(h) > before; });
  }

  // alice's management dialog once the room's list came and is drawn.
  std::unique_ptr<CVoteListDlg> Manage(VoteRequests& r, size_t votes) {
    const size_t before = ListReplies(*alice);
    auto d = std::make_unique<CVoteListDlg>(r, prompter);
    EXPECT_TRUE(WaitReply(*alice, before));
    EXPECT_TRUE(Pump([&] {
      d->OnTimer();
      return d->m_list->rowCount() == static_cast<int>(votes) && r.Votes().size() == votes;
    }));
    return d;
  }

  // Saves a vote through the editing dialog as the chairman would.
  void Create(CVoteListDlg& list, const std::string& content, std::vector<std::string> options, bool multi,
              bool named) {
    list.OnNew();
    auto* edit = Opened<CvoteDlg>(list);
    ASSERT_TRUE(edit);
    edit->m_content->setText(QString::fromStdString(content));
    edit->m_multi->setChecked(multi);
    edit->m_named->setChecked(named);
    for (const std::string& o : options) {
      edit->OnAdd();
      edit->m_options->SetItemText(edit->Rows() - 1, 1, QString::fromStdString(o));
    }
    edit->OnSave();
    EXPECT_EQ(edit->result(), QDialog::Accepted);
  }

  // The vote of that content in alice's list (waiting for it).
  VoteInfo WaitVote(VoteRequests& r, const std::string& content, const std::string& status) {
    VoteInfo found;
    EXPECT_TRUE(Pump([&] {
      for (const VoteInfo& v : r.Votes())
        if (v.MSG == content && v.status == status) {
          found = v;
          return true;
        }
      return false;
    })) << content
        << " " << status;
    return found;
  }

  std::string BoxText() const { return prompter.LastText(); }

  ui::ScriptedPrompter prompter;
  std::unique_ptr<CoreHarness> alice, bob, carol;
};

TEST_F(VoteDialogs, SavingChecksEachRuleInOrderAndStoresAVoteLongerThanTheOldRecord) {
  VoteRequests requests(alice->core());
  auto list = Manage(requests, 0);
  list->OnNew();
  auto* edit = Opened<CvoteDlg>(*list);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->NextLabel(), 'A');
  edit->OnRemove();  // "-" on no rows
  EXPECT_EQ(edit->Rows(), 0);
  EXPECT_EQ(edit->NextLabel(), 'A');

  struct Step {
    std::string content;
    std::vector<std::string> options;
    const char* message;
  };
  const std::vector<Step> steps = {
      {"", {}, "必须录入投票的内容"},
      {Chinese(100), {}, "投票的内容不能超过100个字"},  // 200 bytes
      {Chinese(99) + "?", {}, "必须录入两个选项以上"},  // 199 bytes pass
      {"q", {"one"}, "必须录入两个选项以上"},
      {"q", {"one", ""}, "选项必须全部录入值"},
      {"q", {"one", Chinese(50)}, "投票项的内容不能超过50个字"},  // 100 bytes
      {"q", {"one", Chinese(49) + "x"}, "是否确定保存投票"},      // 99 bytes pass
  };
  prompter.QueueAnswer(false);  // the question answered no: the dialog stays
  for (const Step& s : steps) {
    while (edit->Rows()) edit->OnRemove();
    edit->m_content->setText(QString::fromStdString(s.content));
    for (const std::string& o : s.options) {
      edit->OnAdd();
      edit->m_options->SetItemText(edit->Rows() - 1, 1, QString::fromStdString(o));
    }
    edit->OnSave();
    EXPECT_EQ(BoxText(), s.message) << s.content;
    EXPECT_TRUE(edit->isVisible() || edit->result() != QDialog::Accepted);
  }
  EXPECT_TRUE(requests.Votes().empty());

  // Labels run from A past Z ("[" is the 27th) to "~"; a 63rd is refused.
  while (edit->Rows()) edit->OnRemove();
  for (int i = 0; i < votes::kMaxOptions; ++i) edit->OnAdd();
  EXPECT_EQ(edit->m_options->GetItemText(26, 0), "[");
  EXPECT_EQ(edit->m_options->GetItemText(61, 0), "~");
  edit->OnAdd();
  EXPECT_EQ(edit->Rows(), votes::kMaxOptions);
  EXPECT_NE(BoxText().find("62"), std::string::npos);
  Grab(*edit, "vote-edit.png");

  // 62 options of 99 bytes: far more than 923 bytes, stored and listed whole.
  for (int i = 0; i < edit->Rows(); ++i)
    edit->m_options->SetItemText(i, 1, QString::fromStdString(Chinese(49) + std::to_string(i % 10)));
  edit->m_content->setText("long");
  edit->OnSave();
  EXPECT_EQ(edit->result(), QDialog::Accepted);
  const VoteInfo stored = WaitVote(requests, "long", "0");
  ASSERT_EQ(stored.options.size(), 62u);
  EXPECT_EQ(stored.options[61].name, "~");
  EXPECT_EQ(stored.options[61].value, Chinese(49) + "1");
  EXPECT_TRUE(Pump([&] {
    list->OnTimer();
    return list->m_list->rowCount() == 1;
  }));
  EXPECT_EQ(Cell(list->m_list, 0, 1), "未发布");
  EXPECT_EQ(Cell(list->m_list, 0, 2), "无记名投票");
  EXPECT_EQ(Cell(list->m_list, 0, 3), "单选");
}

TEST_F(VoteDialogs, EditPublishEndAndDeleteFromTheManagementList) {
  VoteRequests requests(alice->core());
  auto list = Manage(requests, 0);
  Create(*list, "午饭", {"面", "饭"}, false, true);
  VoteInfo v = WaitVote(requests, "午饭", "0");
  ASSERT_TRUE(Pump([&] {
    list->OnTimer();
    return list->m_list->rowCount() == 1;
  }));
  list->m_list->selectRow(0);
  EXPECT_EQ(list->Selected(), 0);
  EXPECT_EQ(list->m_publish->text(), "发布");

  // The edit shows the stored vote relabelled from A, and sends its options
  // anew: id "-1", the vote's id as their vote.
  list->OnEdit();
  auto* edit = Opened<CvoteDlg>(*list);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->m_content->text(), "午饭");
  EXPECT_TRUE(edit->m_named->isChecked());
  EXPECT_FALSE(edit->m_multi->isChecked());
  ASSERT_EQ(edit->Rows(), 2);
  EXPECT_EQ(edit->m_options->GetItemText(1, 0), "B");
  edit->OnAdd();
  edit->m_options->SetItemText(2, 1, "粥");
  std::vector<VoteInfo> sent;
  CVoteDoc::ParseVoteOptions(votes::VoteDocument(&v, "午饭", false, true, 1, {"面", "饭", "粥"}), sent);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, v.id);
  EXPECT_EQ(sent[0].status, "0");
  for (const VoteOption& o : sent[0].options) {
    EXPECT_EQ(o.id, "-1");
    EXPECT_EQ(o.voteID, v.id);
  }
  edit->OnSave();
  EXPECT_TRUE(Pump([&] {
    const auto now = requests.Votes();
    return !now.empty() && now[0].options.size() == 3;
  }));
  EXPECT_EQ(requests.Votes()[0].options[2].value, "粥");
  EXPECT_NE(requests.Votes()[0].options[0].id, v.options[0].id);  // replaced

  // Publish: asked, then the reply's vote replaces the entry and the list
  // redraws although the number of votes stayed.
  list->OnPublish();
  EXPECT_EQ(BoxText(), "是否确定发布投票，发布后不能修改");
  WaitVote(requests, "午饭", "1");
  EXPECT_TRUE(Pump([&] {
    list->OnTimer();
    return Cell(list->m_list, 0, 1) == "正在投票";
  }));
  list->m_list->clearSelection();
  list->m_list->selectRow(0);
  EXPECT_EQ(list->m_publish->text(), "结束");
  list->OnEdit();
  EXPECT_EQ(BoxText(), "投票开始后不能修改投票资料");
  list->OnPublish();
  EXPECT_EQ(BoxText(), "是否确定结束投票，结束后不能进行投票");
  WaitVote(requests, "午饭", "2");
  list->OnEdit();
  EXPECT_EQ(BoxText(), "结束投票后不能修改投票资料");
  // An ended vote's button ends it again.
  EXPECT_TRUE(Pump([&] {
    list->OnTimer();
    return Cell(list->m_list, 0, 1) == "结束投票";
  }));
  list->m_list->selectRow(0);
  EXPECT_EQ(list->m_publish->text(), "结束");
  Grab(*list, "vote-list.png");

  list->OnDelete();
  EXPECT_EQ(BoxText(), "是否确定删除投票");
  EXPECT_TRUE(requests.Votes().empty());  // at once
  // And at the server: a new list has none.
  const size_t before = ListReplies(*alice);
  requests.SendList(3);
  ASSERT_TRUE(WaitReply(*alice, before));
  EXPECT_TRUE(requests.Votes().empty());
}

TEST_F(VoteDialogs, BallotsAreCheckedCountedOnceAndShownWithSharesAndNames) {
  VoteRequests chair(alice->core());
  auto list = Manage(chair, 0);
  Create(*list, "named", {"甲", "乙", "丙"}, false, true);
  Create(*list, "anonymous", {"x", "y"}, true, false);
  for (const char* content : {"named", "anonymous"}) {
    const VoteInfo v = WaitVote(chair, content, "0");
    chair.SendText(2, votes::StatusDocument(v, "1"));
    WaitVote(chair, content, "1");
  }

  VoteRequests bobs(bob->core());
  CVotingDlg voting(bobs, prompter);
  ASSERT_TRUE(Pump([&] {
    voting.OnTimer();
    return voting.m_list->rowCount() == 2;
  }));
  EXPECT_EQ(Cell(voting.m_list, 0, 1), "正在投票");
  voting.m_list->selectRow(0);
  ASSERT_EQ(voting.m_options->rowCount(), 3);
  EXPECT_EQ(Cell(voting.m_options, 2, 1), "丙");
  EXPECT_EQ(voting.m_options->item(0, 0)->checkState(), Qt::Unchecked);
  voting.OnCast();
  EXPECT_EQ(BoxText(), "必须进行选择");
  voting.m_options->item(0, 0)->setCheckState(Qt::Checked);
  voting.m_options->item(1, 0)->setCheckState(Qt::Checked);
  voting.OnCast();
  EXPECT_EQ(BoxText(), "此投票只能单选");
  voting.m_options->item(1, 0)->setCheckState(Qt::Unchecked);
  voting.OnCast();
  EXPECT_TRUE(bob->effects.lines.Wait("message 提示 您投票成功"));
  voting.OnCast();
  EXPECT_TRUE(bob->effects.lines.Wait("message 提示 您已经投票，不能再投票"));
  Grab(voting, "voting.png");

  // carol takes the second option of the named vote, and every option of
  // the anonymous one.
  VoteRequests carols(carol->core());
  CVotingDlg hers(carols, prompter);
  ASSERT_TRUE(Pump([&] {
    hers.OnTimer();
    return hers.m_list->rowCount() == 2;
  }));
  hers.m_list->selectRow(0);
  hers.m_options->item(1, 0)->setCheckState(Qt::Checked);
  hers.OnCast();
  EXPECT_TRUE(carol->effects.lines.Wait("message 提示 您投票成功"));
  hers.m_list->selectRow(1);
  for (int r = 0; r < 2; ++r) hers.m_options->item(r, 0)->setCheckState(Qt::Checked);
  hers.OnCast();
  EXPECT_TRUE(Pump([&] { return carol->effects.lines.CountPrefix("message 提示 您投票成功") == 2; }));

  // The named result: counts, shares and names.
  voting.m_list->selectRow(0);
  voting.OnResult();
  auto* result = Opened<CVoteResult>(voting);
  ASSERT_TRUE(result);
  ASSERT_TRUE(Pump([&] {
    result->OnTimer();
    return result->m_list->rowCount() == 3;
  }));
  EXPECT_EQ(result->m_content->text(), "named");
  const char* expected[3][5] = {{"A", "甲", "1", "0.500000", "bob,"},
                                {"B", "乙", "1", "0.500000", "carol,"},
                                {"C", "丙", "0", "0.000000", ""}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(Cell(result->m_list, r, c), expected[r][c]) << r << "," << c;
  Grab(*result, "vote-result.png");
  result->close();

  // The anonymous one: the other result of the same size is drawn, names hidden.
  hers.m_list->selectRow(1);
  hers.OnResult();
  auto* other = Opened<CVoteResult>(hers);
  ASSERT_TRUE(other);
  ASSERT_TRUE(Pump([&] {
    other->OnTimer();
    return other->m_content->text() == "anonymous";
  }));
  EXPECT_EQ(Cell(other->m_list, 0, 4), "无记名投票");
  EXPECT_EQ(Cell(other->m_list, 1, 3), "0.500000");

  // Ended: no more ballots, with the program's title.
  const VoteInfo named = WaitVote(chair, "named", "1");
  chair.SendText(2, votes::StatusDocument(named, "2"));
  WaitVote(chair, "named", "2");
  const size_t replies = ListReplies(*bob);
  bobs.SendList(9);
  ASSERT_TRUE(WaitReply(*bob, replies));
  ASSERT_TRUE(Pump([&] {
    voting.OnTimer();
    const auto v = bobs.Votes();
    return !v.empty() && v[0].status == "2";
  }));
  voting.m_list->selectRow(0);
  voting.m_options->item(2, 0)->setCheckState(Qt::Checked);
  const size_t boxes = prompter.ShownBoxes().size();
  voting.OnCast();
  ASSERT_EQ(prompter.ShownBoxes().size(), boxes + 1);
  EXPECT_EQ(prompter.ShownBoxes().back().caption, QApplication::applicationName().toStdString());
  EXPECT_EQ(BoxText(), "结束投票后不能再投票");
}

TEST_F(VoteDialogs, ListsRedrawOnlyWhenTheirSizeOrTheMarkChangesAndAnEmptyResultShowsNoShare) {
  VoteRequests requests(alice->core());
  auto list = Manage(requests, 0);
  Create(*list, "one", {"a", "b"}, false, false);
  WaitVote(requests, "one", "0");
  ASSERT_TRUE(Pump([&] {
    list->OnTimer();
    return list->m_list->rowCount() == 1;
  }));
  QTableWidgetItem* drawn = list->m_list->item(0, 0);
  // A list reply of the same size leaves the rows as they were.
  size_t before = ListReplies(*alice);
  requests.SendList(3);
  ASSERT_TRUE(WaitReply(*alice, before));
  list->OnTimer();
  EXPECT_EQ(list->m_list->item(0, 0), drawn);

  // The result without a ballot: "0.00" in every share. (The list may
  // carry the unpublished vote as "-1" or "0".)
  ASSERT_EQ(requests.Votes().size(), 1u);
  const VoteInfo v = requests.Votes().front();
  CVoteResult result(requests);
  requests.ClearResults();
  before = ListReplies(*alice);
  requests.SendText(8, v.id);
  ASSERT_TRUE(Pump([&] {
    result.OnTimer();
    return result.m_list->rowCount() == 2;
  }));
  EXPECT_EQ(Cell(result.m_list, 0, 3), "0.00");
  EXPECT_EQ(Cell(result.m_list, 1, 3), "0.00");
  EXPECT_EQ(Cell(result.m_list, 1, 4), "无记名投票");
  // The same number of results again: not redrawn.
  result.m_list->item(0, 0)->setText("kept");
  before = ListReplies(*alice);
  requests.SendText(8, v.id);
  ASSERT_TRUE(WaitReply(*alice, before));
  result.OnTimer();
  EXPECT_EQ(Cell(result.m_list, 0, 0), "kept");
}

}  // namespace
