// The version files and the update list: which installation a folder
// holds, how versions compare, what a list offers, the rules that refuse a
// whole list, and the key and signature that make a list trusted (made by
// the OpenSSL command line the way the README tells a publisher).
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/update/Sha256.h"
#include "common/update/UpdateKey.h"
#include "common/update/UpdateList.h"
#include "common/update/VersionFiles.h"
#include "support/TestSupport.h"
#include "update/support/UpdateFixture.h"

namespace {

using namespace updatetest;

TEST(VersionFiles, TheFolderSaysWhichInstallationIsServed) {
  struct Case {
    const char* name;
    const char* client;  // ClientVersion.xml, null: none
    const char* server;  // DIZVersion.xml, null: none
    bool servesClient;
    const char* version;
    const char* product;
    const char* url;
  };
  const Case cases[] = {
      {"ClientWithoutProductGivesTheServer", "[Version]\nversion=5\nproduceName=\nUpdateUrl=http://c/u.txt\n",
       "[version]\nVERSION=2.5\nproducename=DIZ\nupdateurl=http://s/u.txt\n", false, "2.5", "DIZ",
       "http://s/u.txt"},
      {"ClientWithProduct", "[Version]\nversion=3\nproduceName=Tandora\nUpdateUrl=http://c/u.txt\n",
       "[Version]\nversion=2.5\nproduceName=DIZ\n", true, "3", "Tandora", "http://c/u.txt"},
      {"NeitherFile", nullptr, nullptr, false, "1", "", ""},
      {"ServerFileWithoutVersion", nullptr, "[Version]\nproduceName=DIZ\n", false, "1", "DIZ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    if (c.client) WriteFile(dir / "ClientVersion.xml", c.client);
    if (c.server) WriteFile(dir / "DIZVersion.xml", c.server);
    const auto i = VersionFiles::Choose(dir.path().string(), VersionFiles::kUpdaterValueBytes);
    EXPECT_EQ(i.client, c.servesClient);
    EXPECT_EQ(i.file.version, c.version);
    EXPECT_EQ(i.file.produceName, c.product);
    EXPECT_EQ(i.file.updateUrl, c.url);
  }
}

TEST(VersionFiles, ValuesAreCutToTheReadersBuffer) {
  testsupport::TempDir dir;
  const std::string url = "http://host/" + std::string(188, 'a');  // 200 bytes
  WriteFile(dir / "DIZVersion.xml", VersionFileText("2", "DIZ", url));
  EXPECT_EQ(VersionFiles::Choose(dir.path().string(), VersionFiles::kUpdaterValueBytes).file.updateUrl,
            url.substr(0, 127));
  EXPECT_EQ(VersionFiles::Choose(dir.path().string(), VersionFiles::kCheckValueBytes).file.updateUrl, url);
}

TEST(VersionFiles, VersionsCompareAsTheCLibraryReadsNumbers) {
  struct Case {
    const char* offered;
    const char* installed;
    bool newer;
  };
  const Case cases[] = {
      {"2.0", "2", false},  {"2.01", "2", true},      {"2.9", "2.10", true}, {"8.0", "8", false},
      {"1.0", "0.9", true}, {" 3.5abc", "3.4", true}, {"", "0", false},      {"x", "0", false},
      {"2,5", "2", false},  // a decimal comma ends the number, whatever the locale
      {"1e1", "9", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.offered) + " vs " + c.installed);
    EXPECT_EQ(VersionFiles::IsNewer(c.offered, c.installed), c.newer);
  }
}

const std::string kHash(64, 'a');

TEST(UpdateList, OffersItsVersionAndFilesUpToTheFirstGap) {
  UpdateList list;
  std::string error;
  const std::string text =
      "[Other]\nVERSION=9\n[diz]\nFILE0=/download/bin/DIZ\nSIZE0=10\nSHA256"
      "0=" +
      kHash + "\nFILE1=\nFILE2=/x/Skipped\nSIZE2=1\nSHA2562=" + kHash + "\nISOPEN=7\n";
  ASSERT_TRUE(list.Parse(text, "DIZ", 127, &error)) << error;
  EXPECT_EQ(list.Version(), "1.0");  // missing: 1.0
  ASSERT_EQ(list.Files().size(), 1u);
  EXPECT_EQ(list.Files()[0].name, "DIZ");
  EXPECT_EQ(list.Files()[0].size, 10u);
  EXPECT_EQ(list.IsOpen(), std::optional<std::string>("7"));
  EXPECT_EQ(list.DelVersion(), std::nullopt);

  ASSERT_TRUE(
      list.Parse(MakeList("Tandora", "2.5", {{"Tandora", "x"}, {"/a/b/c.dat", ""}}), "Tandora", 127, &error));
  EXPECT_EQ(list.Version(), "2.5");
  ASSERT_EQ(list.Files().size(), 2u);
  EXPECT_EQ(list.Files()[0].name, "Tandora");  // no "/": the whole path
  EXPECT_EQ(list.Files()[1].name, "c.dat");
  EXPECT_EQ(list.Files()[1].sha256, Sha256::Of(""));
}

TEST(UpdateList, EntriesThatBreakARuleRefuseTheWholeList) {
  struct Case {
    const char* name;
    std::string files;  // lines of the section after VERSION
    const char* error;  // part of the refusal
  };
  auto entry = [](int n, const std::string& path) {
    const std::string i = std::to_string(n);
    return "FILE" + i + "=" + path + "\nSIZE" + i + "=1\nSHA256" + i + "=" + kHash + "\n";
  };
  const Case cases[] = {
      {"DotDot", entry(0, "/files/.."), "FILE0 \"/files/..\": 文件名不合法"},
      {"Dot", entry(0, "."), "文件名不合法"},
      {"Empty", entry(0, "/files/"), "文件名不合法"},
      {"Backslashes", entry(0, "a\\..\\b"), "文件名不合法"},
      {"LeadingDot", entry(0, "/files/.x"), "文件名不合法"},
      {"NotAscii", entry(0, "/files/数据.txt"), "文件名不合法"},
      {"Duplicate", entry(0, "/a/DIZ") + entry(1, "/b/DIZ"), "FILE1 \"/b/DIZ\": 文件名重复"},
      {"TheKey", entry(0, "/k/UpdateKey.pem"), "不能替换升级公钥"},
      {"TheKeyInOtherCase", entry(0, "/k/updatekey.PEM"), "不能替换升级公钥"},
      {"LaterBadEntry", entry(0, "/ok/DIZ") + entry(1, "/bad/.."), "FILE1"},
      {"NoSize", "FILE0=/f/a\nSHA2560=" + kHash + "\n", "缺少文件大小 SIZE0"},
      {"BadSize", "FILE0=/f/a\nSIZE0=12a\nSHA2560=" + kHash + "\n", "SIZE0"},
      {"NoHash", "FILE0=/f/a\nSIZE0=1\n", "缺少校验值 SHA2560"},
      {"ShortHash", "FILE0=/f/a\nSIZE0=1\nSHA2560=abc\n", "SHA2560"},
      {"HashNotHex", "FILE0=/f/a\nSIZE0=1\nSHA2560=" + std::string(64, 'g') + "\n", "SHA2560"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateList list;
    std::string error;
    EXPECT_FALSE(list.Parse("[DIZ]\nVERSION=2\n" + c.files, "DIZ", 127, &error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_TRUE(list.Files().empty());
  }
  UpdateList list;
  std::string error;
  EXPECT_TRUE(list.Parse("[DIZ]\nVERSION=2\nFILE0=/f/a-b_c+1.so.2\nSIZE0=1\nSHA2560=" + std::string(64, 'F'),
                         "DIZ", 127, &error))
      << error;
}

TEST(UpdateKey, VerifiesOnlyItsOwnSignatureOfTheExactBytes) {
  TestKey key, other;
  UpdateKey trusted;
  ASSERT_TRUE(trusted.LoadPem(key.PublicPem()));
  const std::string list = MakeList("DIZ", "2", {{"/f/DIZ", "bytes"}});
  const std::string sig = key.Sign(list);
  EXPECT_TRUE(trusted.Verify(list, sig));
  EXPECT_FALSE(trusted.Verify(list + " ", sig));
  EXPECT_FALSE(trusted.Verify(list, other.Sign(list)));
  EXPECT_FALSE(trusted.Verify(list, sig.substr(0, 63)));
  EXPECT_FALSE(trusted.Verify(list, sig + "x"));
  UpdateKey none;
  EXPECT_FALSE(none.Verify(list, sig));

  testsupport::TempDir dir;
  std::string error;
  EXPECT_FALSE(none.Load(dir.path().string(), &error));
  EXPECT_NE(error.find("UpdateKey.pem"), std::string::npos) << error;
  WriteFile(dir / "UpdateKey.pem", "-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n");
  EXPECT_FALSE(none.Load(dir.path().string(), &error));
  WriteFile(dir / "UpdateKey.pem", key.PublicPem());
  EXPECT_TRUE(none.Load(dir.path().string(), &error)) << error;
  EXPECT_TRUE(none.Verify(list, sig));
}

// The publisher's commands of the README, run as they stand.
TEST(UpdateKey, AcceptsWhatTheOpensslCommandLineMakes) {
  if (std::system("openssl version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openssl command";
  testsupport::TempDir dir;
  const std::string d = dir.path().string();
  WriteFile(dir / "update.txt", MakeList("DIZ", "2", {{"/f/DIZ", "bytes"}}));
  const std::string commands =
      "cd " + d +
      " && openssl genpkey -algorithm ed25519 -out signing.pem 2>/dev/null"
      " && openssl pkey -in signing.pem -pubout -out UpdateKey.pem"
      " && openssl pkeyutl -sign -rawin -inkey signing.pem -in update.txt -out update.txt.sig"
      " && openssl genpkey -algorithm rsa -pkeyopt rsa_keygen_bits:1024 2>/dev/null |"
      " openssl pkey -pubout -out rsa.pem";
  ASSERT_EQ(std::system(commands.c_str()), 0);
  UpdateKey key;
  std::string error;
  ASSERT_TRUE(key.Load(d, &error)) << error;
  EXPECT_TRUE(key.Verify(ReadFile(dir / "update.txt"), ReadFile(dir / "update.txt.sig")));
  UpdateKey rsa;
  EXPECT_FALSE(rsa.LoadPem(ReadFile(dir / "rsa.pem")));  // only Ed25519 keys are trusted
}

}  // namespace
