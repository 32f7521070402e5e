// The stored form of room and user passwords.
//
// New passwords are stored as salted PBKDF2-HMAC-SHA256 hashes with a
// self-describing prefix ("PBKDF2-SHA256$<iterations>$<salt>$<hash>", hex),
// and a check compares by hash; it is slow on purpose, so callers read the
// stored value under the database lock and verify after releasing it.
//
// The older reversible form, "ENC:" and a repeating-key XOR in upper-case
// hexadecimal (EncryptStoredPassword / DecryptStoredPassword), is still
// read: a stored value in that form matches the password it enciphers once,
// and the caller then replaces it by a hash (kMatchRehash). A stored value
// in neither form (a plain text written by another tool) never matches.
// An empty password is stored as an empty text and matches an empty input.
#pragma once

#include <string>

class CIniFile;

// The cipher's key: 11 ASCII letters and digits, one for the whole server.
constexpr size_t kStoredPasswordKeyLength = 11;
// Only the first 30 bytes of a password take part in the cipher.
constexpr size_t kStoredPasswordCipherBytes = 30;
constexpr int kStoredPasswordIterations = 100000;

// Sets the key used by the cipher; false (and no change) unless it is 11
// ASCII letters or digits. Set once at start, before any thread reads it.
bool SetStoredPasswordKey(const std::string& key);
std::string GetStoredPasswordKey();

// The cipher, byte for byte in the server's code page 936 texts.
std::string EncryptStoredPassword(const std::string& plain);
std::string DecryptStoredPassword(const std::string& stored);

// A salted hash of `password` (UTF-8, as the server keeps texts); the empty
// text for an empty password.
std::string HashStoredPassword(const std::string& password);
bool IsStoredPasswordHash(const std::string& stored);

enum class StoredPasswordCheck { kNoMatch, kMatch, kMatchRehash };
// `typed` in UTF-8; an "ENC:" value is compared in code page 936, as it was
// written.
StoredPasswordCheck VerifyStoredPassword(const std::string& typed, const std::string& stored);

// Random texts from the system's generator: a cipher key (11 letters and
// digits) and a password of `length` letters and digits.
std::string GenerateStoredPasswordKey();
std::string GenerateRandomPassword(size_t length = 16);

// The DIZ.ini key that holds the cipher key (section "DIZ").
constexpr const char* kPasswordKeySetting = "PassWordKey";
// Reads the cipher key from the settings, or makes and writes one when the
// setting is missing or not a valid key. False when a new key cannot be
// written; the key is then not set.
bool LoadStoredPasswordKey(const CIniFile& settings);
