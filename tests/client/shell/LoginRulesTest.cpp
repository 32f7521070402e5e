// The login dialog's decisions as tables: which press sends again on the
// open connection, and the fields that fit their record fields.
#include <gtest/gtest.h>

#include "client/shell/rules/LoginRules.h"

namespace {

TEST(LoginRules, AnUnchangedAddressWithTheConnectionOpenSendsAgain) {
  struct Case {
    const char* typed;
    const char* configured;
    bool open;
    loginrules::Step step;
  };
  using S = loginrules::Step;
  for (const Case& c :
       {Case{"10.0.0.1", "10.0.0.1", true, S::Resend}, Case{"10.0.0.1", "10.0.0.1", false, S::NewConnection},
        Case{"10.0.0.2", "10.0.0.1", true, S::NewConnection},
        Case{"localhost", "127.0.0.1", true, S::NewConnection}}) {
    SCOPED_TRACE(std::string(c.typed) + " " + c.configured);
    EXPECT_EQ(loginrules::ChooseStep(c.typed, c.configured, c.open), c.step);
  }
}

TEST(LoginRules, FieldsAreCountedInTheirRecordBytes) {
  const std::string two = "会";  // two bytes in the record, three in UTF-8
  std::string name;
  for (int i = 0; i < 14; ++i) name += two;
  EXPECT_FALSE(loginrules::CheckFields(name + "a", "x"));  // 29 bytes
  EXPECT_TRUE(loginrules::CheckFields(name + two, "x"));   // 30 bytes
  EXPECT_FALSE(loginrules::CheckFields("bob", name + "a"));
  EXPECT_EQ(loginrules::CheckFields("bob", name + two)->text, "密码大于30个字符,请先改短密码");
  EXPECT_EQ(loginrules::CheckFields("", "")->text, "请填写用户名");
}

}  // namespace
