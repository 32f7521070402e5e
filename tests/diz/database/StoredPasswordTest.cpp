// Stored passwords: the reversible "ENC:" cipher as stored databases hold
// it, the salted hashes that replace it, and the one-time migration.
#include <gtest/gtest.h>

#include "common/util/CIniFile.h"
#include "diz/database/StoredPassword.h"
#include "support/TestSupport.h"

namespace {

constexpr const char* kKey = "Ab3dE6gH9jK";

class StoredPassword : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SetStoredPasswordKey(kKey)); }
};

std::string xorHex(const std::string& plain) {
  std::string out = "ENC:";
  for (size_t i = 0; i < plain.size() && i < 30; ++i) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(plain[i] ^ kKey[i % 11]));
    out += buf;
  }
  return out;
}

TEST_F(StoredPassword, CipherCases) {
  const std::string thirty(30, 'p'), thirtyOne(31, 'p');
  struct Case {
    const char* what;
    std::string plain;
    std::string stored;
  } cases[] = {
      {"empty stays empty", "", ""},
      {"short", "abc", xorHex("abc")},
      {"byte 0x0A gives 0A", std::string(1, static_cast<char>('\n' ^ 'A')), "ENC:0A"},
      {"thirty bytes", thirty, xorHex(thirty)},
      {"thirty-one bytes keep thirty", thirtyOne, xorHex(thirty)},
      {"already enciphered stays", "ENC:4142", "ENC:4142"},
      {"double-byte text is cut at byte 30", std::string(16, '\xbb') + std::string(16, '\xe1'),
       xorHex(std::string(16, '\xbb') + std::string(14, '\xe1'))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EncryptStoredPassword(c.plain), c.stored);
  }
  EXPECT_EQ(xorHex(thirty).size(), 4u + 60u);
  EXPECT_EQ(DecryptStoredPassword(xorHex("abc")), "abc");
  EXPECT_EQ(DecryptStoredPassword(EncryptStoredPassword(thirtyOne)), thirty);
  EXPECT_EQ(DecryptStoredPassword("ENC:"), "");
  EXPECT_EQ(DecryptStoredPassword(xorHex("ab") + "7"), "ab");  // a lone last digit is ignored
  EXPECT_EQ(DecryptStoredPassword("plain"), "plain");
  EXPECT_EQ(DecryptStoredPassword("EN"), "EN");
  // Lower-case digits read too; a pair that is no number counts as 0.
  std::string lower = xorHex("ab");
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  lower.replace(0, 4, "ENC:");
  EXPECT_EQ(DecryptStoredPassword(lower), "ab");
  EXPECT_EQ(DecryptStoredPassword("ENC:zz"), std::string(1, kKey[0]));
}

TEST_F(StoredPassword, KeySetting) {
  EXPECT_FALSE(SetStoredPasswordKey("short"));
  EXPECT_FALSE(SetStoredPasswordKey("has space!!"));
  EXPECT_EQ(GetStoredPasswordKey(), kKey);
  const std::string generated = GenerateStoredPasswordKey();
  EXPECT_EQ(generated.size(), 11u);
  EXPECT_NE(generated, GenerateStoredPasswordKey());

  testsupport::TempDir dir;
  const std::string ini = (dir / "DIZ.ini").string();
  ASSERT_TRUE(LoadStoredPasswordKey(CIniFile(ini)));  // first start: made and written
  const std::string key = CIniFile(ini).ReadString("DIZ", kPasswordKeySetting, "");
  EXPECT_EQ(key.size(), 11u);
  EXPECT_EQ(GetStoredPasswordKey(), key);
  ASSERT_TRUE(SetStoredPasswordKey(kKey));
  ASSERT_TRUE(LoadStoredPasswordKey(CIniFile(ini)));  // later starts read the same key
  EXPECT_EQ(GetStoredPasswordKey(), key);
}

TEST_F(StoredPassword, HashAndVerify) {
  const std::string hash = HashStoredPassword("secret");
  EXPECT_TRUE(IsStoredPasswordHash(hash));
  EXPECT_EQ(hash.find("secret"), std::string::npos);
  EXPECT_NE(hash, HashStoredPassword("secret"));  // salted
  EXPECT_EQ(VerifyStoredPassword("secret", hash), StoredPasswordCheck::kMatch);
  EXPECT_EQ(VerifyStoredPassword("Secret", hash), StoredPasswordCheck::kNoMatch);
  EXPECT_EQ(VerifyStoredPassword("secret ", hash), StoredPasswordCheck::kNoMatch);
  // Every byte counts: no cut at 30 bytes for hashes.
  const std::string longer(40, 'q');
  EXPECT_EQ(VerifyStoredPassword(longer.substr(0, 30), HashStoredPassword(longer)),
            StoredPasswordCheck::kNoMatch);

  EXPECT_EQ(HashStoredPassword(""), "");
  EXPECT_EQ(VerifyStoredPassword("", ""), StoredPasswordCheck::kMatch);
  EXPECT_EQ(VerifyStoredPassword("x", ""), StoredPasswordCheck::kNoMatch);
  EXPECT_EQ(VerifyStoredPassword("", hash), StoredPasswordCheck::kNoMatch);

  // Damaged or crafted stored values never match and never stall.
  const std::string bad[] = {"PBKDF2-SHA256$", "PBKDF2-SHA256$100000$zz$00", "PBKDF2-SHA256$999999999$00$00",
                             hash.substr(0, hash.size() - 2), "PBKDF2-SHA256$-5$00$" + std::string(64, '0')};
  for (const auto& b : bad) EXPECT_EQ(VerifyStoredPassword("secret", b), StoredPasswordCheck::kNoMatch) << b;
}

TEST_F(StoredPassword, OldFormsMigrateOnceAndPlainNeverMatches) {
  // "会议" as the client types it (UTF-8 here), enciphered from code page 936.
  const std::string typed =
      "\xe4\xbc\x9a\xe8\xae\xae"
      "1";
  const std::string stored = EncryptStoredPassword(
      "\xbb\xe1\xd2\xe9"
      "1");
  EXPECT_EQ(VerifyStoredPassword(typed, stored), StoredPasswordCheck::kMatchRehash);
  EXPECT_EQ(VerifyStoredPassword("other", stored), StoredPasswordCheck::kNoMatch);
  // The stored text itself is no password.
  EXPECT_EQ(VerifyStoredPassword(stored, stored), StoredPasswordCheck::kNoMatch);
  // A plain value (no marker) never matches, not even itself.
  EXPECT_EQ(VerifyStoredPassword("plainpw", "plainpw"), StoredPasswordCheck::kNoMatch);
  EXPECT_EQ(VerifyStoredPassword("ENC:", "ENC:"), StoredPasswordCheck::kNoMatch);
}

}  // namespace
