// Commands with parameters: binding in order, empty texts, sizes, lookups,
// and what the file database cannot run.
#include <gtest/gtest.h>

#include "AdoTestDatabase.h"
#include "common/ado/CAdoCommand.h"
#include "common/ado/CAdoRecordSet.h"

namespace {

using AdoCommand = AdoTestDatabase;

TEST_F(AdoCommand, BoundValuesNeverBecomeSql) {
  CAdoCommand insert(&m_connection, "INSERT INTO t_plain (a, b) VALUES (?, ?)");
  ASSERT_TRUE(insert.AppendValue(std::string("x'); DROP TABLE t_item; --")));
  ASSERT_TRUE(insert.AppendValue(std::string("")));  // an empty text stays an empty text
  ASSERT_TRUE(insert.Execute());
  CAdoCommand select(&m_connection, "SELECT a FROM t_plain WHERE b = ?");
  select.AppendValue(std::string(""));
  CAdoRecordSet rs(&m_connection);
  ASSERT_TRUE(rs.SetRecordset(select.Execute()));
  EXPECT_EQ(rs.GetRecordCount(), 1);
  std::string a;
  EXPECT_TRUE(rs.GetFieldString("a", a));
  EXPECT_EQ(a, "x'); DROP TABLE t_item; --");
  ASSERT_TRUE(rs.Open("SELECT * FROM t_plain WHERE b IS NULL"));
  EXPECT_EQ(rs.GetRecordCount(), 0);
  ASSERT_TRUE(rs.Open("SELECT * FROM t_item"));
  EXPECT_EQ(rs.GetRecordCount(), 3);
}

TEST_F(AdoCommand, ParametersAndTheirValues) {
  CAdoCommand cmd(&m_connection, "", adCmdText);
  EXPECT_FALSE(cmd.Execute());  // no text set
  CAdoParameter p(adVarWChar, 0, adParamInput, "name");
  EXPECT_EQ(p.GetName(), "name");
  EXPECT_TRUE(p.SetValue(std::string("")));
  EXPECT_EQ(p.GetSize(), 0);
  EXPECT_TRUE(p.SetValue(std::string("abc")));
  EXPECT_EQ(p.GetSize(), 3);
  EXPECT_TRUE(p.SetValue(std::string("abcdef")));  // grows: a reused parameter never cuts a value
  EXPECT_EQ(p.GetSize(), 6);
  std::string text;
  EXPECT_TRUE(p.GetValue(text));
  EXPECT_EQ(text, "abcdef");
  EXPECT_TRUE(p.SetValue(true));
  bool flag = false;
  EXPECT_TRUE(p.GetValue(flag));
  EXPECT_TRUE(flag);
  int16_t s = 0;
  EXPECT_TRUE(p.GetValue(s));
  EXPECT_EQ(s, -1);
  uint8_t b = 5;
  EXPECT_TRUE(p.GetValue(b));
  EXPECT_EQ(b, 0);

  ASSERT_TRUE(cmd.SetCommandText("SELECT name FROM t_item WHERE amount > ? AND name LIKE ? ORDER BY name"));
  ASSERT_TRUE(cmd.Append(cmd.CreateParameter("min", adInteger, adParamInput, 4, AdoValue::I4(1))));
  ASSERT_TRUE(cmd.Append(cmd.CreateParameter("pattern", adVarWChar, adParamInput, 0, AdoTextValue("%A%"))));
  EXPECT_EQ(cmd.GetParamValue("MIN").integer, 1);
  EXPECT_TRUE(cmd.GetParamValue("nothing").isNull());
  CAdoParameter fresh = cmd.GetParameter("nothing");
  EXPECT_EQ(fresh.GetName(), "");
  EXPECT_TRUE(fresh.GetParameter() != nullptr);
  CAdoParameter second = cmd.GetParameter(1);
  EXPECT_EQ(second.GetName(), "pattern");
  CAdoRecordSet rs(&m_connection);
  ASSERT_TRUE(rs.SetRecordset(cmd.Execute()));
  EXPECT_EQ(rs.GetRecordCount(), 2);  // alpha (3) and gamma (2), LIKE ignores case
  // Changing a parameter through its wrapper changes the command's.
  second.SetValue(std::string("%mm%"));
  ASSERT_TRUE(rs.SetRecordset(cmd.Execute()));
  EXPECT_EQ(rs.GetRecordCount(), 1);
}

TEST_F(AdoCommand, WhatTheFileDatabaseCannotRun) {
  CAdoCommand proc(&m_connection, "sp_items", adCmdStoredProc);
  EXPECT_FALSE(proc.Execute());
  CAdoCommand output(&m_connection, "SELECT ?");
  output.Append(output.CreateParameter("out", adInteger, adParamOutput, 4, AdoValue::Null()));
  EXPECT_FALSE(output.Execute());
  CAdoCommand table(&m_connection, "t_item", adCmdTable);
  AdoRecordsetPtr rows = table.Execute();
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->recordCount(), 3);
  CAdoCommand tooFew(&m_connection, "SELECT * FROM t_item WHERE amount = ?");
  EXPECT_FALSE(tooFew.Execute());  // a value for every mark
}

}  // namespace
