#include "client/shell/rules/LoginRules.h"

#include "kernel/CZqKernel_String.h"

namespace loginrules {

namespace {
size_t RecordBytes(std::string_view utf8) { return CZqKernel_String::UTF82AnsiLossy(utf8).size(); }
}  // namespace

std::optional<Refusal> CheckFields(std::string_view userName, std::string_view password) {
  if (userName.empty()) return Refusal{"警告", "请填写用户名"};
  if (RecordBytes(userName) > kFieldBytes) return Refusal{"警告", "用户名大于30个字符,请先改短用户名"};
  if (RecordBytes(password) > kFieldBytes) return Refusal{"警告", "密码大于30个字符,请先改短密码"};
  return std::nullopt;
}

Step ChooseStep(std::string_view typed, std::string_view configured, bool loginOpen) {
  if (typed == configured && loginOpen) return Step::Resend;
  return Step::NewConnection;
}

}  // namespace loginrules
