#include "diz/database/StoredPassword.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "common/util/CIniFile.h"
#include "kernel/CZqKernel_String.h"

namespace {

constexpr const char* kHashPrefix = "PBKDF2-SHA256$";
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
constexpr int kMinIterations = 1000;
constexpr int kMaxIterations = 10000000;  // a crafted stored value cannot stall a login for long

std::mutex g_keyMutex;
std::string g_key;

bool validKey(const std::string& key) {
  if (key.size() != kStoredPasswordKeyLength) return false;
  for (unsigned char c : key) {
    if (!std::isalnum(c) || c >= 0x80) return false;
  }
  return true;
}

std::string hex(const unsigned char* p, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += kDigits[p[i] >> 4];
    out += kDigits[p[i] & 15];
  }
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool unhex(const std::string& s, std::string* out) {
  if (s.size() % 2) return false;
  out->clear();
  for (size_t i = 0; i < s.size(); i += 2) {
    const int a = hexDigit(s[i]), b = hexDigit(s[i + 1]);
    if (a < 0 || b < 0) return false;
    out->push_back(static_cast<char>(a * 16 + b));
  }
  return true;
}

bool pbkdf2(const std::string& password, const std::string& salt, int iterations, unsigned char* out) {
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                           reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                           iterations, EVP_sha256(), static_cast<int>(kHashBytes), out) == 1;
}

std::string randomAlnum(size_t length) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr unsigned kSize = sizeof(kAlphabet) - 1;  // 62
  std::string out;
  while (out.size() < length) {
    unsigned char buf[32];
    if (RAND_bytes(buf, sizeof buf) != 1) throw std::runtime_error("no random bytes");
    for (unsigned char b : buf) {
      if (b < 248 && out.size() < length) out += kAlphabet[b % kSize];  // 248 = 4 * 62: no bias
    }
  }
  return out;
}

}  // namespace

bool SetStoredPasswordKey(const std::string& key) {
  if (!validKey(key)) return false;
  std::lock_guard lock(g_keyMutex);
  g_key = key;
  return true;
}

std::string GetStoredPasswordKey() {
  std::lock_guard lock(g_keyMutex);
  return g_key;
}

std::string EncryptStoredPassword(const std::string& plain) {
  if (plain.empty()) return plain;
  if (plain.compare(0, 4, "ENC:") == 0) return plain;
  const std::string key = GetStoredPasswordKey();
  if (key.size() != kStoredPasswordKeyLength) return "ENC:";  // no key set: never a usable value
  const size_t n = plain.size() < kStoredPasswordCipherBytes ? plain.size() : kStoredPasswordCipherBytes;
  std::string out = "ENC:";
  for (size_t i = 0; i < n; ++i) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02X",
                  static_cast<unsigned>(static_cast<unsigned char>(plain[i]) ^
                                        static_cast<unsigned char>(key[i % kStoredPasswordKeyLength])));
    out += buf;
  }
  return out;
}

std::string DecryptStoredPassword(const std::string& stored) {
  if (stored.size() < 4 || stored.compare(0, 4, "ENC:") != 0) return stored;
  const std::string key = GetStoredPasswordKey();
  if (key.size() != kStoredPasswordKeyLength) return {};
  const std::string h = stored.substr(4);
  std::string out;
  size_t k = 0;
  for (size_t p = 0; p + 1 < h.size(); p += 2, ++k) {
    const int a = hexDigit(h[p]), b = hexDigit(h[p + 1]);
    const unsigned value = a < 0 || b < 0 ? 0u : static_cast<unsigned>(a * 16 + b);
    out += static_cast<char>((value & 0xFF) ^ static_cast<unsigned char>(key[k % kStoredPasswordKeyLength]));
  }
  return out;
}

std::string HashStoredPassword(const std::string& password) {
  if (password.empty()) return {};
  unsigned char salt[kSaltBytes];
  if (RAND_bytes(salt, sizeof salt) != 1) return {};
  unsigned char hash[kHashBytes];
  const std::string saltBytes(reinterpret_cast<const char*>(salt), sizeof salt);
  if (!pbkdf2(password, saltBytes, kStoredPasswordIterations, hash)) return {};
  return std::string(kHashPrefix) + std::to_string(kStoredPasswordIterations) + "$" + hex(salt, sizeof salt) +
         "$" + hex(hash, sizeof hash);
}

bool IsStoredPasswordHash(const std::string& stored) { return stored.rfind(kHashPrefix, 0) == 0; }

StoredPasswordCheck VerifyStoredPassword(const std::string& typed, const std::string& stored) {
  if (stored.empty()) return typed.empty() ? StoredPasswordCheck::kMatch : StoredPasswordCheck::kNoMatch;
  if (stored.rfind("ENC:", 0) == 0) {
    // Written by the cipher from the code page 936 bytes of the password.
    const std::string ansi = CZqKernel_String::UTF82Ansi(typed);
    // A typed text already in the stored form is refused: reading the
    // database file must not be enough to log in.
    if (ansi.empty() || ansi.rfind("ENC:", 0) == 0 || GetStoredPasswordKey().empty())
      return StoredPasswordCheck::kNoMatch;
    const std::string enciphered = EncryptStoredPassword(ansi);
    if (enciphered.size() == stored.size() &&
        CRYPTO_memcmp(enciphered.data(), stored.data(), stored.size()) == 0 && enciphered.size() > 4)
      return StoredPasswordCheck::kMatchRehash;
    return StoredPasswordCheck::kNoMatch;
  }
  if (!IsStoredPasswordHash(stored)) return StoredPasswordCheck::kNoMatch;  // a plain text never matches
  const std::string rest = stored.substr(std::char_traits<char>::length(kHashPrefix));
  const size_t d1 = rest.find('$'), d2 = d1 == std::string::npos ? d1 : rest.find('$', d1 + 1);
  if (d2 == std::string::npos || d1 == 0 || d1 > 8) return StoredPasswordCheck::kNoMatch;
  for (size_t i = 0; i < d1; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(rest[i]))) return StoredPasswordCheck::kNoMatch;
  }
  const int iterations = std::atoi(rest.substr(0, d1).c_str());
  std::string salt, expected;
  if (iterations < kMinIterations || iterations > kMaxIterations ||
      !unhex(rest.substr(d1 + 1, d2 - d1 - 1), &salt) || !unhex(rest.substr(d2 + 1), &expected) ||
      expected.size() != kHashBytes || salt.empty())
    return StoredPasswordCheck::kNoMatch;
  unsigned char hash[kHashBytes];
  if (!pbkdf2(typed, salt, iterations, hash)) return StoredPasswordCheck::kNoMatch;
  if (CRYPTO_memcmp(hash, expected.data(), kHashBytes) != 0) return StoredPasswordCheck::kNoMatch;
  return iterations == kStoredPasswordIterations ? StoredPasswordCheck::kMatch
                                                 : StoredPasswordCheck::kMatchRehash;
}

std::string GenerateStoredPasswordKey() { return randomAlnum(kStoredPasswordKeyLength); }

std::string GenerateRandomPassword(size_t length) { return randomAlnum(length); }

bool LoadStoredPasswordKey(const CIniFile& settings) {
  std::string key = settings.ReadString("DIZ", kPasswordKeySetting, "");
  if (SetStoredPasswordKey(key)) return true;
  try {
    key = GenerateStoredPasswordKey();
  } catch (const std::exception&) {
    return false;  // no random source: no key to make
  }
  if (settings.WriteString("DIZ", kPasswordKeySetting, key, true) != 0) return false;
  return SetStoredPasswordKey(key);
}
