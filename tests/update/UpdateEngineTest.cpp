// The updater's engine on a real folder against an update server on
// loopback: a whole round trip from version A to B with the running program
// stopped and started again; every refusal, which leaves the folder byte
// for byte as it was and writes its one log line; a symbolic link that is
// replaced, not written through; and runs that die half way (SIGKILL during
// a download, right before and right after the exchange), after which the
// folder runs as A or B and the next run cleans up and completes.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include "common/util/CLogFile.h"
#include "kernel/CZqKernel_String.h"
#include "support/BuildPath.h"
#include "support/TestSupport.h"
#include "update/UpdateEngine.h"
#include "update/support/UpdateFixture.h"

namespace {

using namespace updatetest;
using namespace std::chrono_literals;

std::string runAndRead(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

pid_t spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

int waitExit(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1000;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

int countOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Entries of the folder only (leftovers beside it are looked at apart).
std::map<std::string, std::string> folderOnly(const fs::path& folder) {
  auto all = Snapshot(folder);
  std::erase_if(all, [](const auto& e) { return e.first.rfind("../", 0) == 0; });
  return all;
}

class UpdateEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_server.Port());
    m_folder = m_tmp / "app" / "inst";
    WriteInstallationA(m_folder, m_server.Url("/update.txt"), m_key);
    m_log.SetEcho(false);
    m_log.SetFileName((m_tmp / "Update_log.txt").string());
    m_record = (m_tmp / "record.txt").string();
    ::setenv("UPDATE_TEST_RECORD", m_record.c_str(), 1);
  }
  void TearDown() override {
    // A program the test started and left running.
    ProductProcess product((m_folder / "DIZ").string());
    while (auto pid = product.Find()) product.Stop(*pid, 2s);
  }

  std::vector<ListedFile> versionB() const { return VersionB(m_server.Url("/update.txt")); }
  void serve(const std::vector<ListedFile>& files, const std::string& version = "2.0") {
    ServeVersion(m_server, m_key, files, version);
  }
  UpdateEngine::Options options() {
    UpdateEngine::Options o;
    o.folder = m_folder.string();
    o.log = &m_log;
    o.home = (m_tmp / "home").string();
    o.stopGrace = 5s;
    return o;
  }
  std::string version() const { return runAndRead((m_folder / "DIZ").string() + " --version"); }
  // The log is in the programs' code page; tests read it as UTF-8.
  std::string log() const { return CZqKernel_String::Ansi2UTF8(ReadFile(m_tmp / "Update_log.txt")); }
  bool leftovers() const {
    return fs::exists(m_tmp / "app" / ".inst.staging") || fs::exists(m_tmp / "app" / ".inst.downloads");
  }
  int runner(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {UPDATE_ENGINE_RUNNER, "--folder", m_folder.string(), "--log",
                                     (m_tmp / "Update_log.txt").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return waitExit(spawn(args));
  }

  testsupport::TempDir m_tmp;
  fs::path m_folder;
  UpdateServer m_server;
  TestKey m_key;
  CLogFile m_log;
  std::string m_record;
};

TEST_F(UpdateEngineTest, RoundTripFromAToBStopsAndRestartsTheProgram) {
  serve(versionB());
  struct stat before {};
  ASSERT_EQ(::stat((m_folder / "same.txt").c_str(), &before), 0);
  const pid_t running = spawn({(m_folder / "DIZ").string()});
  ASSERT_GT(running, 0);
  // The same program of another installation, which must be left alone.
  WriteFile(m_tmp / "other" / "DIZ", ReadFile(UPDATE_TEST_PRODUCT_A), fs::perms(0755));
  const pid_t other = spawn({(m_tmp / "other" / "DIZ").string()});
  ASSERT_GT(other, 0);
  ASSERT_TRUE(testsupport::waitUntil([&] { return countOf(ReadFile(m_record), "started A") == 2; }, 10s));

  auto owner = std::make_unique<UpdateEngine>(options());
  UpdateEngine& engine = *owner;
  std::vector<std::string> statuses;
  engine.SetStatusSink([&](const std::string& s) { statuses.push_back(s); });
  std::string message;
  ASSERT_TRUE(engine.Load(&message)) << message;
  EXPECT_EQ(engine.ListLine(), "Tandora-DIZ 1.0");
  ASSERT_EQ(engine.Check().result, UpdateEngine::Result::kNewer) << log();
  EXPECT_EQ(statuses.back(), "发现新的版本:DIZ 2.0");
  // The window's question: the program runs, the user says OK.
  ASSERT_EQ(engine.Product().Find(), std::optional<pid_t>(running));
  const UpdateEngine::Outcome o = engine.Install(true);
  ASSERT_EQ(o.result, UpdateEngine::Result::kInstalled) << o.message << log();
  EXPECT_EQ(waitExit(running), 0);  // ended by its SIGTERM
  EXPECT_EQ(countOf(ReadFile(m_record), "stopped A"), 1);
  EXPECT_EQ(::kill(other, 0), 0);
  ::kill(other, SIGTERM);
  EXPECT_EQ(waitExit(other), 0);
  EXPECT_EQ(statuses.back(), "完成更新！");
  EXPECT_EQ(engine.ListLine(), "DIZ 2.0");

  // Every file as listed; modes kept, or given by kind; the rest untouched.
  for (const ListedFile& f : versionB())
    EXPECT_EQ(ReadFile(m_folder / UpdateList::LocalName(f.path)), f.bytes) << f.path;
  EXPECT_EQ(version(), "B\n");
  auto mode = [&](const char* name) { return fs::status(m_folder / name).permissions(); };
  EXPECT_EQ(mode("DIZ"), fs::perms(0755));
  EXPECT_EQ(mode("data.txt"), fs::perms(0640));
  EXPECT_EQ(mode("new.dat"), fs::perms(0644));
  EXPECT_EQ(mode("tool"), fs::perms(0755));  // a new ELF file
  struct stat after {};
  ASSERT_EQ(::stat((m_folder / "same.txt").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // linked, not copied
  EXPECT_EQ(ReadFile(m_folder / "Styles" / "look.qss"), "QWidget {}");
  EXPECT_FALSE(leftovers());
  EXPECT_NE(log().find("已升级到版本 2.0"), std::string::npos);

  // The restart: by absolute path, on the same program folder.
  std::string error;
  ASSERT_TRUE(engine.Restart(&error)) << error;
  const std::string started =
      "started B " + (m_folder / "DIZ").string() + " --home " + (m_tmp / "home").string();
  EXPECT_TRUE(
      testsupport::waitUntil([&] { return ReadFile(m_record).find(started) != std::string::npos; }, 10s))
      << ReadFile(m_record);

  // B to B: up to date, nothing to do (once the first engine let the folder go).
  owner.reset();
  UpdateEngine again(options());
  ASSERT_TRUE(again.Load(&message));
  EXPECT_EQ(again.Check().result, UpdateEngine::Result::kUpToDate);
}

class UpdateRefusals;
struct Refusal {
  const char* name;
  // Changes the server, the folder or the offered files and version.
  std::function<void(UpdateRefusals&, std::vector<ListedFile>&, std::string& version)> arrange;
  bool atInstall;      // the check passes, the install refuses
  const char* logged;  // part of the one log line
};

class UpdateRefusals : public UpdateEngineTest, public ::testing::WithParamInterface<Refusal> {
 public:
  UpdateServer& Server() { return m_server; }
  const fs::path& Folder() const { return m_folder; }
  void Serve(const std::vector<ListedFile>& f, const std::string& v) { serve(f, v); }
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

auto withName(const std::string& path) {
  return [path](UpdateRefusals&, std::vector<ListedFile>& files, std::string&) {
    files.push_back({path, "x"});
  };
}

const Refusal kRefusals[] = {
    {"TamperedList",
     [](UpdateRefusals& t, std::vector<ListedFile>& f, std::string& v) {
       t.Serve(f, v);
       t.Server().Put("/update.txt", MakeList("DIZ", v, f) + "FILE9=/x/evil\r\n");
       f.clear();
     },
     false, "签名验证失败"},
    {"MissingSignature",
     [](UpdateRefusals& t, std::vector<ListedFile>& f, std::string& v) {
       t.Serve(f, v);
       t.Server().Remove("/update.txt.sig");
       f.clear();
     },
     false, "没有签名"},
    {"ForeignSignature",
     [](UpdateRefusals& t, std::vector<ListedFile>& f, std::string& v) {
       TestKey other;
       t.Server().PutList("/update.txt", MakeList("DIZ", v, f), other);
       f.clear();
     },
     false, "签名验证失败"},
    {"NoTrustedKey",
     [](UpdateRefusals& t, std::vector<ListedFile>&, std::string&) {
       fs::remove(t.Folder() / "UpdateKey.pem");
     },
     false, "UpdateKey.pem"},
    {"Downgrade", [](UpdateRefusals&, std::vector<ListedFile>&, std::string& v) { v = "0.9"; }, false,
     "拒绝降级"},
    {"NameDotDot", withName("/files/.."), false, "文件名不合法"},
    {"NameDot", withName("."), false, "文件名不合法"},
    {"NameEmpty", withName("/files/"), false, "文件名不合法"},
    {"NameBackslashes", withName("a\\..\\b"), false, "文件名不合法"},
    {"NameLeadingDot", withName("/files/.x"), false, "文件名不合法"},
    {"NameDuplicate", withName("/other/data.txt"), false, "文件名重复"},
    {"NameOfTheKey", withName("/files/UpdateKey.pem"), false, "不能替换升级公钥"},
    {"TamperedFile",
     [](UpdateRefusals& t, std::vector<ListedFile>& f, std::string& v) {
       t.Serve(f, v);
       t.Server().Put("/files/data.txt", "data C");  // same size
       f.clear();
     },
     true, "SHA256校验失败"},
    {"ShorterThanListed",
     [](UpdateRefusals& t, std::vector<ListedFile>& f, std::string& v) {
       t.Serve(f, v);
       t.Server().Put("/files/data.txt", "data");
       f.clear();
     },
     true, "大小不符 (收到 4 字节"},
    {"MoreThanListed",
     [](UpdateRefusals& t, std::vector<ListedFile>& f, std::string& v) {
       t.Serve(f, v);
       t.Server().Put("/files/new.dat", "a new data file, and more");
       f.clear();
     },
     true, "大小不符 (超过列出的"},
    {"TransferCut",
     [](UpdateRefusals& t, std::vector<ListedFile>& f, std::string& v) {
       t.Serve(f, v);
       t.Server().Put("/files/DIZ", Served{200, f[0].bytes, 0, {}, 1000});
       f.clear();
     },
     true, "/files/DIZ下载失败：closed before the end of the body"},
    {"FileMissingOnTheServer",
     [](UpdateRefusals& t, std::vector<ListedFile>& f, std::string& v) {
       t.Serve(f, v);
       t.Server().Remove("/files/DIZVersion.xml");
       f.clear();
     },
     true, "/files/DIZVersion.xml: 服务器上没有这个文件"},
};

TEST_P(UpdateRefusals, LeaveTheFolderAsItWasWithOneLogLine) {
  const Refusal& r = GetParam();
  std::vector<ListedFile> files = versionB();
  std::string v = "2.0";
  r.arrange(*this, files, v);
  if (!files.empty()) serve(files, v);
  const auto before = Snapshot(m_folder);

  UpdateEngine engine(options());
  std::string message;
  ASSERT_TRUE(engine.Load(&message)) << message;
  UpdateEngine::Outcome o = engine.Check();
  if (r.atInstall) {
    ASSERT_EQ(o.result, UpdateEngine::Result::kNewer) << log();
    o = engine.Install(true);
  }
  EXPECT_EQ(o.result, UpdateEngine::Result::kFailed);
  EXPECT_FALSE(o.message.empty());  // shown in a box
  EXPECT_EQ(Snapshot(m_folder), before);
  const std::string text = log();
  EXPECT_EQ(countOf(text, "升级程序:"), 1) << text;
  EXPECT_NE(text.find(r.logged), std::string::npos) << text;
  EXPECT_EQ(version(), "A\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateEngineTest, SymbolicLinkInTheFolderIsReplacedNotWrittenThrough) {
  WriteFile(m_tmp / "outside.txt", "outside");
  fs::create_symlink("../../outside.txt", m_folder / "linked.txt");
  std::vector<ListedFile> files = versionB();
  files.push_back({"/files/linked.txt", "now a file of its own"});
  serve(files);
  UpdateEngine engine(options());
  std::string message;
  ASSERT_TRUE(engine.Load(&message)) << message;
  ASSERT_EQ(engine.Check().result, UpdateEngine::Result::kNewer);
  ASSERT_EQ(engine.Install(false).result, UpdateEngine::Result::kInstalled) << log();
  EXPECT_FALSE(fs::is_symlink(m_folder / "linked.txt"));
  EXPECT_EQ(ReadFile(m_folder / "linked.txt"), "now a file of its own");
  EXPECT_EQ(fs::status(m_folder / "linked.txt").permissions(), fs::perms(0644));
  EXPECT_EQ(ReadFile(m_tmp / "outside.txt"), "outside");
}

TEST_F(UpdateEngineTest, KilledDuringADownloadLeavesAAndTheNextRunCompletes) {
  std::vector<ListedFile> files = versionB();
  serve(files);
  m_server.Put("/files/DIZ", Served{200, files[0].bytes, files[0].bytes.size() / 2, {}, 0});
  const auto before = folderOnly(m_folder);
  const pid_t pid = spawn({UPDATE_ENGINE_RUNNER, "--folder", m_folder.string()});
  ASSERT_TRUE(testsupport::waitUntil([&] { return m_server.Held() == 1; }, 20s));
  ::kill(pid, SIGKILL);
  EXPECT_EQ(waitExit(pid), -SIGKILL);
  EXPECT_EQ(folderOnly(m_folder), before);
  EXPECT_EQ(version(), "A\n");

  m_server.Put("/files/DIZ", files[0].bytes);
  EXPECT_EQ(runner(), 0) << log();
  EXPECT_EQ(version(), "B\n");
  EXPECT_FALSE(leftovers());
}

TEST_F(UpdateEngineTest, KilledAtTheExchangeRunsAsAOrBAndTheNextRunCleansUp) {
  struct Case {
    const char* step;
    const char* versionAfterKill;
    int nextRun;  // exit code of the run after it
  };
  for (const Case& c : {Case{"before-exchange", "A\n", 0}, Case{"after-exchange", "B\n", 10}}) {
    SCOPED_TRACE(c.step);
    WriteFile(m_folder / "DIZ", ReadFile(UPDATE_TEST_PRODUCT_A), fs::perms(0755));
    WriteFile(m_folder / "DIZVersion.xml", VersionFileText("1.0", "DIZ", m_server.Url("/update.txt")));
    serve(versionB());
    EXPECT_EQ(runner({"--kill-at", c.step}), -SIGKILL);
    EXPECT_EQ(version(), c.versionAfterKill);
    EXPECT_TRUE(leftovers());
    EXPECT_EQ(runner(), c.nextRun) << log();
    EXPECT_EQ(version(), "B\n");
    EXPECT_FALSE(leftovers());
  }
}

// A read-only parent, and a folder that is a mount point (which no rename
// can move), each in a mount namespace of the run's own.
TEST_F(UpdateEngineTest, UnwritableParentOrRefusedExchangeRefusesTheUpdate) {
  if (::geteuid() != 0 || std::system("unshare -m true 2>/dev/null") != 0)
    GTEST_SKIP() << "needs root and mount namespaces";
  serve(versionB());
  const std::string parent = (m_tmp / "app").string(), folder = m_folder.string();
  struct Case {
    std::string mounts;
    const char* logged;
  };
  const Case cases[] = {
      {"mount --bind " + parent + " " + parent + " && mount -o remount,bind,ro " + parent,
       "无法写入程序所在的文件夹"},
      {"mount --bind " + folder + " " + folder, "系统拒绝替换程序文件夹"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    const auto before = Snapshot(m_folder);
    fs::remove(m_tmp / "Update_log.txt");
    const std::string command = "unshare -m --propagation private sh -c '" + c.mounts + " && exec " +
                                UPDATE_ENGINE_RUNNER + " --folder " + folder + " --log " +
                                (m_tmp / "Update_log.txt").string() + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 12) << status;
    EXPECT_EQ(Snapshot(m_folder), before);
    EXPECT_NE(log().find(c.logged), std::string::npos) << log();
    EXPECT_EQ(version(), "A\n");
  }
}

// A file server that trickles a file never trips the idle time-out: the
// whole download is bounded by the listed size at the floor rate. A slow
// download above the floor is taken; one below it fails in its bound and
// the folder stays A, also when the answer's header already trickles.
using HardeningUpdateDownload = UpdateEngineTest;

TEST_F(HardeningUpdateDownload, TricklingServerFailsWithinTheBoundAndLeavesA) {
  struct Case {
    const char* name;
    size_t bytesPerPiece;  // every `pieceMs`: 100 bytes every 50 ms is 2,000 bytes/s, the floor
    int pieceMs;
    bool headerToo;
    bool installs;
  };
  // Bound for the 4,000 listed bytes: 1 s + 4,000 / 2,000 bytes/s = 3 s.
  // The case that installs comes last: it leaves the folder at B.
  for (const Case c : {Case{"below the floor", 10, 50, false, false},
                       Case{"a byte at a time from the header on", 1, 100, true, false},
                       Case{"above the floor", 200, 50, false, true}}) {
    SCOPED_TRACE(c.name);
    std::vector<ListedFile> files = versionB();
    files[3].bytes = std::string(4000, 'n');
    serve(files);
    m_server.Put(files[3].path,
                 Served{200, files[3].bytes, 0, {}, 0, c.bytesPerPiece, c.pieceMs, c.headerToo});
    fs::remove(m_tmp / "Update_log.txt");
    const auto before = Snapshot(m_folder);
    UpdateEngine::Options o = options();
    o.downloadBaseMs = 1000;
    o.downloadFloorBytesPerSecond = 2000;
    UpdateEngine engine(o);
    std::string message;
    ASSERT_TRUE(engine.Load(&message)) << message;
    ASSERT_EQ(engine.Check().result, UpdateEngine::Result::kNewer) << log();
    const auto start = std::chrono::steady_clock::now();
    const UpdateEngine::Outcome outcome = engine.Install(false);
    const auto took = std::chrono::steady_clock::now() - start;
    if (c.installs) {
      EXPECT_EQ(outcome.result, UpdateEngine::Result::kInstalled) << outcome.message << log();
      EXPECT_EQ(ReadFile(m_folder / "new.dat"), files[3].bytes);
      EXPECT_EQ(version(), "B\n");
      continue;
    }
    EXPECT_EQ(outcome.result, UpdateEngine::Result::kFailed);
    EXPECT_EQ(outcome.message, "/files/new.dat下载超时！");
    EXPECT_LT(took, 8s) << "the idle time-out is 10 s: only the bound can have ended it";
    EXPECT_GE(took, 3s);
    EXPECT_EQ(Snapshot(m_folder), before);
    EXPECT_EQ(version(), "A\n");
    EXPECT_FALSE(leftovers());
    const std::string text = log();
    EXPECT_EQ(countOf(text, "升级程序:"), 1) << text;
    EXPECT_NE(text.find("/files/new.dat: 下载超时 (3 秒内没有收完列出的 4000 字节"), std::string::npos)
        << text;
  }
}

}  // namespace
