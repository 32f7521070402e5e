#include "client/votes/VoteRules.h"

#include <cstdio>

#include "kernel/CZqKernel_String.h"

namespace votes {

namespace {
size_t gbkBytes(const std::string& utf8) { return CZqKernel_String::UTF82AnsiLossy(utf8).size(); }
}  // namespace

const char* StatusText(const std::string& status) {
  if (status == "-1") return "未保存";
  if (status == "0") return "未发布";
  if (status == "1") return "正在投票";
  if (status == "2") return "结束投票";
  return "";
}

const char* SignedText(const std::string& isSinged) {
  if (isSinged == "1") return "记名投票";
  if (isSinged == "0") return "无记名投票";
  return "";
}

const char* MultiText(const std::string& isMulti) {
  if (isMulti == "1") return "多选";
  if (isMulti == "0") return "单选";
  return "";
}

bool Unpublished(const std::string& status) { return status == "-1" || status == "0"; }

std::string LabelOf(int row) { return std::string(1, static_cast<char>(kFirstLabel + row)); }

std::optional<std::string> AddOptionRefusal(int rows) {
  if (rows < kMaxOptions) return std::nullopt;
  return "选项不能超过" + std::to_string(kMaxOptions) + "个（选项名称只能是一个字符）";
}

std::optional<std::string> CheckVote(const std::string& content, const std::vector<std::string>& options) {
  if (content.empty()) return "必须录入投票的内容";
  if (gbkBytes(content) > kMaxContentBytes) return "投票的内容不能超过100个字";
  if (options.size() < 2) return "必须录入两个选项以上";
  for (const std::string& o : options) {
    if (o.empty()) return "选项必须全部录入值";
    if (gbkBytes(o) > kMaxOptionBytes) return "投票项的内容不能超过50个字";
  }
  return std::nullopt;
}

std::string VoteDocument(const VoteInfo* editing, const std::string& content, bool multi, bool named,
                         int room, const std::vector<std::string>& options) {
  CVoteDoc doc;
  doc.CreateRoot();
  const std::string id = editing ? editing->id : "-1";
  doc.AddVoteMessage(id, editing ? editing->status : "-1", "8", std::to_string(room), content,
                     multi ? "1" : "0", named ? "1" : "0");
  for (size_t i = 0; i < options.size(); ++i)
    doc.AddVoteOption("-1", id, LabelOf(static_cast<int>(i)), options[i]);
  doc.LeaveElement();
  return doc.wireText();
}

std::string StatusDocument(const VoteInfo& vote, const std::string& status) {
  CVoteDoc doc;
  doc.CreateRoot();
  doc.AddVoteMessage(vote.id, status, "8", vote.roomID, vote.MSG, vote.isMulti, vote.isSinged);
  for (const VoteOption& o : vote.options) doc.AddVoteOption("-1", vote.id, o.name, o.value);
  doc.LeaveElement();
  return doc.wireText();
}

std::optional<Refusal> CheckBallot(const VoteInfo& vote, const std::vector<bool>& ticked) {
  if (vote.status == "2") return Refusal{"结束投票后不能再投票", true};
  size_t count = 0;
  for (bool t : ticked) count += t ? 1 : 0;
  if (count == 0) return Refusal{"必须进行选择"};
  if (vote.isMulti == "0" && count > 1) return Refusal{"此投票只能单选"};
  return std::nullopt;
}

std::string BallotDocument(const VoteInfo& vote, int room, const std::string& user,
                           const std::vector<bool>& ticked) {
  CVoteDoc doc;
  doc.CreateRoot();
  doc.AddBallotMessage(vote.id, vote.status, "8", std::to_string(room), vote.MSG, vote.isMulti, vote.isSinged,
                       user);
  for (size_t k = 0; k < ticked.size() && k < vote.options.size(); ++k)
    if (ticked[k]) doc.AddVoteChoice(vote.options[k].id, vote.id, user);
  doc.LeaveElement();
  return doc.wireText();
}

std::string ShareText(size_t voters, size_t allVoters) {
  if (allVoters == 0) return "0.00";
  const float share = static_cast<float>(voters) / static_cast<float>(allVoters);
  char text[64];
  std::snprintf(text, sizeof text, "%f", static_cast<double>(share));
  return text;
}

std::string VotersText(const VoteResult& result, const VoteOptionResult& option) {
  if (result.isSinged != "1") return "无记名投票";
  std::string text;
  for (const std::string& name : option.usernames) text += name + ",";
  return text;
}

}  // namespace votes
