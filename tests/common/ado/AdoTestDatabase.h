// A small database file in a temporary folder for the tests of the ADO
// classes: a table with a key, texts, numbers, a date, a real and a long
// field, filled with a few rows, and a connection opened on it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/ado/CAdoConnection.h"
#include "db/Database.h"
#include "support/TestSupport.h"

class AdoTestDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    m_path = (m_dir / "test.db").string();
    db::Database d;
    ASSERT_TRUE(d.open(m_path, db::OpenOptions{true, false}));
    ASSERT_TRUE(d.exec(
        "CREATE TABLE t_item (itemID INTEGER PRIMARY KEY AUTOINCREMENT, name VARCHAR(50) COLLATE NOCASE, "
        "amount INTEGER DEFAULT 0, price DOUBLE, born DATETIME, note LONGTEXT, picture BLOB, "
        "cost CURRENCY, flag BOOLEAN)"));
    ASSERT_TRUE(d.exec("CREATE TABLE t_plain (a TEXT, b TEXT)"));
    ASSERT_TRUE(
        d.exec("INSERT INTO t_item (name, amount, price, born, note) VALUES "
               "('alpha', 3, 1.5, '2024-05-01 00:00:00', 'first'), "
               "('Beta', 1, 2.25, NULL, NULL), "
               "('gamma', 2, 0.5, '2023-12-31 23:59:59', 'third')"));
    d.close();
    ASSERT_TRUE(m_connection.ConnectAccess(m_path));
  }

  testsupport::TempDir m_dir;
  std::string m_path;
  CAdoConnection m_connection;
};
