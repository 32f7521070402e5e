// The server's settings: DIZ.ini, section "DIZ". A switch is on exactly when
// its text is "1"; the server writes "1" or "0". The switches are read once,
// when the settings are made; the password check, the clients' update address
// and the start with the session are also changed (and written) while the server runs. The
// program makes one and hands it to the frame and the administration.
#pragma once

#include <atomic>
#include <string>

#include "common/util/CIniFile.h"

class ServerSettings {
 public:
  // `iniPath`: DIZ.ini, absolute or in the program's folder.
  explicit ServerSettings(const std::string& iniPath);
  ServerSettings(const ServerSettings&) = delete;
  ServerSettings& operator=(const ServerSettings&) = delete;

  const CIniFile& Ini() const { return m_ini; }

  // Log-ins check passwords.
  bool PassWordValidate() const { return m_passWordValidate.load(); }
  void SetPassWordValidate(bool on);
  bool IsP2PVideo() const { return m_isP2PVideo; }
  bool IsP2PAudio() const { return m_isP2PAudio; }
  // Clients are sent the client update address.
  bool AutoUpdate() const { return m_autoUpdate.load(); }
  void SetAutoUpdate(bool on);
  bool IsHideMainFrame() const { return m_isHideMainFrame; }
  bool IsOpenTCP() const { return m_isOpenTCP; }
  // Which login records the server takes: 0 type 56, 1 type 57, 3 both.
  int WebLogin() const { return m_webLogin; }
  bool BootRun() const { return m_bootRun.load(); }
  void SetBootRun(bool on);
  // The clients' update address, read when it is sent.
  std::string ClientUpdateUrl() const { return m_ini.ReadString("DIZ", "ClientUpdateUrl"); }

  // --- Master and slaves.
  // On a slave: the master's address (empty: this server is no slave), the
  // name and text it registers under, and the secret it gives.
  std::string SlaveOf() const { return m_ini.ReadString("DIZ", "SlaveOf"); }
  std::string SlaveName() const { return m_ini.ReadString("DIZ", "SlaveName"); }
  std::string SlaveText() const { return m_ini.ReadString("DIZ", "SlaveText"); }
  // On both: the secret a slave registers with (empty: none is taken).
  std::string SlaveSecret() const { return m_ini.ReadString("DIZ", "SlaveSecret"); }
  // On the master: the addresses slaves may register from, separated by
  // commas or blanks (empty: only a slave with the secret registers).
  std::string SlaveAddresses() const { return m_ini.ReadString("DIZ", "SlaveAddresses"); }

  // The text as a decimal number the way the server reads its texts: an
  // optional sign and the leading digits, 0 when there are none.
  static int32_t TextToInt(const std::string& text);

 private:
  CIniFile m_ini;
  std::atomic<bool> m_passWordValidate{false};
  bool m_isP2PVideo = false;
  bool m_isP2PAudio = false;
  std::atomic<bool> m_autoUpdate{false};
  bool m_isHideMainFrame = false;
  std::atomic<bool> m_bootRun{false};
  int m_webLogin = 0;
  bool m_isOpenTCP = false;
};
