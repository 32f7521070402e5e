// A server killed in the middle of its writes leaves an intact database
// holding every row it had committed: a child process writes rows, one
// transaction each, and reports every commit over a pipe until it is killed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "common/ado/CAdoCommand.h"
#include "common/ado/CAdoConnection.h"
#include "db/Database.h"
#include "diz/database/DatabaseSchema.h"
#include "support/TestSupport.h"

namespace {

[[noreturn]] void writeRows(const std::string& path, int reportFd) {
  CAdoConnection c;
  if (!c.ConnectAccess(path)) _exit(2);
  for (int i = 1;; ++i) {
    if (c.BeginTrans() != 1) _exit(3);
    CAdoCommand insert(&c,
                       "INSERT INTO t_login_info (username, roomname, type, logintime) VALUES (?, ?, ?, ?)");
    insert.AppendValue("user" + std::to_string(i));
    insert.AppendValue(std::string(200, 'r'));  // rows big enough to fill pages and the WAL
    insert.AppendValue(std::string("1"));
    insert.AppendValue(std::to_string(i));
    if (!insert.Execute() || !c.CommitTrans()) _exit(4);
    const int32_t done = i;
    if (write(reportFd, &done, sizeof done) != sizeof done) _exit(5);
  }
}

TEST(CrashSafety, KilledWriterLosesNoCommittedRow) {
  testsupport::TempDir dir;
  const std::string path = (dir / "TandoraDB.mdb").string();
  std::string error;
  ASSERT_TRUE(CreateDatabaseFile(path, "", &error)) << error;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    writeRows(path, fds[1]);
  }
  close(fds[1]);
  std::set<int32_t> committed;
  int32_t value = 0;
  // Let it commit a good number of rows, then kill it mid-stream.
  while (committed.size() < 300 && read(fds[0], &value, sizeof value) == sizeof value)
    committed.insert(value);
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status)) << "writer ended with " << WEXITSTATUS(status);
  while (read(fds[0], &value, sizeof value) == sizeof value)
    committed.insert(value);  // reports still in the pipe
  close(fds[0]);
  ASSERT_GE(committed.size(), 300u);

  db::Database d;
  ASSERT_TRUE(d.open(path));
  std::string detail;
  EXPECT_TRUE(d.integrityCheck(&detail)) << detail;
  db::ResultSet rows;
  ASSERT_TRUE(d.run("SELECT logintime FROM t_login_info", {}, &rows, nullptr));
  std::set<int32_t> stored;
  for (const auto& row : rows.rows) stored.insert(std::stoi(row[0].bytes));
  for (int32_t id : committed) EXPECT_TRUE(stored.count(id)) << "committed row " << id << " is missing";
  // Rows are written in order: what is stored is 1..n without a gap.
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(static_cast<size_t>(*stored.rbegin()), stored.size());
}

}  // namespace
