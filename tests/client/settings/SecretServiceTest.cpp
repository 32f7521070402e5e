// The saved-password key in the Secret Service: a keyring daemon on a
// session bus of the test's own (run by with-keyring). Without one the test
// is skipped; the key-file path is covered by the settings tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "secret/DataProtection.h"
#include "support/TestSupport.h"

namespace {

TEST(SecretService, KeyLivesInTheKeyringAndAKeyFileIsHandedOver) {
  if (!std::getenv("TANDORA_KEYRING_TEST") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
    GTEST_SKIP() << "no keyring session (run through with-keyring)";
  testsupport::TempDir dir;
  const std::string app = "TandoraTest" + std::to_string(::getpid());
  const std::string keyFile = (dir / "secret.key").string();

  // A secret protected while no keyring ran ...
  secret::DataProtection fileOnly(app, keyFile, false);
  const auto old = fileOnly.Protect("before the keyring");
  ASSERT_TRUE(old);
  EXPECT_EQ(fileOnly.KeySource(), "file");

  // ... stays readable once the keyring holds the key.
  secret::DataProtection keyring(app, keyFile, true);
  EXPECT_EQ(keyring.Unprotect(*old), "before the keyring");
  EXPECT_EQ(keyring.KeySource(), "secret-service");
  std::filesystem::remove(keyFile);
  secret::DataProtection later(app, keyFile, true);
  const auto fresh = later.Protect("pw");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(later.KeySource(), "secret-service");
  EXPECT_FALSE(std::filesystem::exists(keyFile)) << "with a keyring no key file is made";
  EXPECT_EQ(secret::DataProtection(app, keyFile, true).Unprotect(*fresh), "pw");
}

}  // namespace
