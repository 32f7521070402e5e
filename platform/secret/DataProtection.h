// Protection of the small secrets a program keeps for its user (the saved
// login password): Protect turns the text into bytes that only this user can
// turn back, and the program stores those bytes (as Base64) in its settings.
//
// The bytes are AES-256-GCM with a key of the user's own. The key lives in
// the Secret Service where one runs (the desktop's keyring, over the session
// bus), else in a key file readable by the user alone (mode 0600). A key
// file made while no keyring ran is handed to the keyring once one runs, so
// stored secrets stay readable.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace secret {

class DataProtection {
 public:
  // `application` names the key in the keyring ("Tandora"); `keyFile` is the
  // fallback key file. Without `useSecretService` only the key file is used.
  DataProtection(std::string application, std::string keyFile, bool useSecretService = true);

  // The protected bytes, or nullopt when no key can be had.
  std::optional<std::string> Protect(std::string_view plain);
  // The text, or nullopt for bytes that were not protected with this user's
  // key (or were changed).
  std::optional<std::string> Unprotect(std::string_view bytes);

  // Where the key came from after the first use: "secret-service", "file" or "".
  const std::string& KeySource() const { return m_source; }

  // The default key file: $XDG_CONFIG_HOME/<application>/secret.key.
  static std::string DefaultKeyFile(std::string_view application);

 private:
  bool LoadKey();
  bool KeyFromFile(bool create);

  std::string m_application;
  std::string m_keyFile;
  bool m_useSecretService;
  std::mutex m_lock;  // guards the key; any thread may protect and unprotect
  std::string m_key;  // 32 bytes once loaded
  std::string m_source;
};

}  // namespace secret
