#include "client/settings/CClientSettings.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <cctype>
#include <climits>

#include "common/util/AtomicFile.h"
#include "common/util/Base64.h"
#include "common/util/ProgramFolder.h"
#include "common/util/TextBytes.h"
#include "kernel/CZqKernel_String.h"

namespace {

// The keys LoadFromIni reads, in its order, with their values before
// loading. Ports are only held in memory; the two reliability texts are
// only written back.
enum class Kind { Number, Text, Port, FileText };
struct LoadedKey {
  const char* key;
  Kind kind;
  int number;
  const char* text;
};
constexpr LoadedKey kLoaded[] = {
    {"username", Kind::Text, 0, ""},
    {"ip", Kind::Text, 0, "127.0.0.1"},
    {"imageWidth", Kind::Number, 352, ""},
    {"imageHeigth", Kind::Number, 288, ""},
    {"group", Kind::Number, 1, ""},
    {"videodeviceID", Kind::Number, 0, ""},
    {"audioInputdeviceID", Kind::Number, 0, ""},
    {"audioOutputdeviceID", Kind::Number, 0, ""},
    {"fps", Kind::Number, 25, ""},
    {"bps", Kind::Number, 0, ""},
    {"controlPort", Kind::Port, 7210, ""},
    {"audioPort", Kind::Port, 7202, ""},
    {"videoPort", Kind::Port, 7204, ""},
    {"audioCodec", Kind::Text, 0, ""},
    {"videoCodec", Kind::Text, 0, ""},
    {"videoReliability", Kind::FileText, 0, ""},
    {"audioReliability", Kind::FileText, 0, ""},
    {"skin", Kind::Number, 0, ""},
    {"chaircontrol", Kind::Number, 0, ""},
    {"isConnectDB", Kind::Number, 0, ""},
    {"comPort", Kind::Number, 0, ""},
    {"comBit", Kind::Number, 0, ""},
    {"isVAD", Kind::Number, 0, ""},
    {"isNS", Kind::Number, 0, ""},
    {"isTestVideo", Kind::Number, 0, ""},
    {"isTestAudio", Kind::Number, 0, ""},
    {"audioQuality", Kind::Number, 0, ""},
    {"minQuality", Kind::Number, 0, ""},
    {"maxQuality", Kind::Number, 0, ""},
    {"isVBR", Kind::Number, 0, ""},
    {"IsDeinterlace", Kind::Number, 0, ""},
    {"BannerStr", Kind::Text, 0, ""},
    {"isHF", Kind::Number, 0, ""},
    {"textSite", Kind::Number, 0, ""},
    {"bannerSite", Kind::Number, 0, ""},
};
static_assert(std::size(kLoaded) == 35);

// File bytes (code page 936) to UTF-8; a value that is not GBK but UTF-8
// (written by hand) is taken as it is.
std::string FromFile(const std::string& bytes) {
  std::string out;
  if (CZqKernel_String::Ansi2UTF8(bytes.c_str(), &out)) return out;
  return textbytes::IsUtf8(bytes) ? bytes : std::string();
}
// UTF-8 to the file's code page; a text without a GBK form stays UTF-8.
std::string ToFile(std::string_view utf8) {
  std::string out;
  if (CZqKernel_String::UTF82Ansi(std::string(utf8).c_str(), &out)) return out;
  return std::string(utf8);
}

}  // namespace

CClientSettings::CClientSettings()
    : CClientSettings(CIniFile().GetPath(),
                      std::make_unique<secret::DataProtection>(
                          "Tandora", secret::DataProtection::DefaultKeyFile("Tandora"))) {}

CClientSettings::CClientSettings(std::string iniPath, std::unique_ptr<secret::DataProtection> protection)
    : m_ini(iniPath), m_protection(std::move(protection)) {
  for (const LoadedKey& k : kLoaded) {
    if (k.kind == Kind::Text) m_texts[k.key] = k.text;
    if (k.kind == Kind::Number || k.kind == Kind::Port) m_numbers[k.key] = k.number;
  }
}

CClientSettings::~CClientSettings() = default;

int CClientSettings::DecimalValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t v = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    v = v * 10 + (text[i] - '0');
    if (v > int64_t(INT_MAX) + 1) v = int64_t(INT_MAX) + 1;
  }
  if (negative) v = -v;
  return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

std::string CClientSettings::ResolveHostAddress(std::string_view host) {
  std::string name(host);
  if (name.empty()) {
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0) return {};
    name = buf;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) return {};
  std::string last;
  for (addrinfo* a = found; a; a = a->ai_next) {
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
    if (!::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
    last = text;
  }
  ::freeaddrinfo(found);
  return last;
}

void CClientSettings::LoadFromIni() {
  std::string text;
  const int read = atomicfile::ReadWhole(m_ini.GetPath(), text, CIniFile::kMaxFileBytes);
  if (read != 0 && read != ENOENT) return;  // unreadable: keep what is in memory and the file as it is
  std::string edited = text;
  for (const LoadedKey& k : kLoaded) {
    const std::optional<std::string> raw = CIniFile::FindValue(text, kSection, k.key);
    const std::optional<std::string> value =
        raw ? std::optional<std::string>(CIniFile::ShapeValue(*raw, CIniFile::kMaxValueBytes)) : std::nullopt;
    std::string written;
    switch (k.kind) {
      case Kind::Port:
      case Kind::Number: {
        const int n = value ? DecimalValue(*value) : k.number;
        {
          sys::MutexLock guard(m_lock);
          m_numbers[k.key] = n;
        }
        if (k.kind == Kind::Port) continue;
        written = std::to_string(n);
        break;
      }
      case Kind::Text: {
        std::string v = value ? FromFile(*value) : std::string(k.text);
        if (std::string_view(k.key) == "ip") v = ResolveHostAddress(v);
        {
          sys::MutexLock guard(m_lock);
          m_texts[k.key] = v;
        }
        written = ToFile(v);
        break;
      }
      case Kind::FileText:
        written = value.value_or(std::string());
        break;
    }
    const std::string_view w = written;
    edited = CIniFile::EditText(edited, kSection, k.key, &w);
  }
  if (edited != text) atomicfile::Replace(m_ini.GetPath(), edited);
}

int CClientSettings::Num(std::string_view key) const {
  sys::MutexLock guard(m_lock);
  auto it = m_numbers.find(key);
  return it == m_numbers.end() ? 0 : it->second;
}

std::string CClientSettings::Text(std::string_view key) const {
  sys::MutexLock guard(m_lock);
  auto it = m_texts.find(key);
  return it == m_texts.end() ? std::string() : it->second;
}

void CClientSettings::SetNum(std::string_view key, int v) {
  {
    sys::MutexLock guard(m_lock);
    m_numbers[std::string(key)] = v;
  }
  WriteNum(key, v);
}

void CClientSettings::SetColour(std::string_view key, uint32_t v) {
  {
    sys::MutexLock guard(m_lock);
    m_numbers[std::string(key)] = static_cast<int>(v);
  }
  m_ini.WriteUInt(kSection, key, v);
}

void CClientSettings::SetText(std::string_view key, std::string_view v) {
  {
    sys::MutexLock guard(m_lock);
    m_texts[std::string(key)] = std::string(v);
  }
  WriteText(key, v);
}

void CClientSettings::SetServerIp(std::string_view hostOrAddress) {
  SetText("ip", ResolveHostAddress(hostOrAddress));
}

int CClientSettings::ReadNum(std::string_view key) const {
  // Colours are written unsigned; all values are read as 32-bit patterns.
  const std::string v = m_ini.ReadString(kSection, key);
  if (key == "bannerColor" || key == "textColor") {
    size_t i = 0;
    while (i < v.size() && std::isspace(static_cast<unsigned char>(v[i]))) ++i;
    uint64_t u = 0;
    for (; i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])) && u <= UINT32_MAX; ++i)
      u = u * 10 + (v[i] - '0');
    return static_cast<int>(static_cast<uint32_t>(std::min<uint64_t>(u, UINT32_MAX)));
  }
  return DecimalValue(v);
}

std::string CClientSettings::ReadText(std::string_view key) const {
  return FromFile(m_ini.ReadString(kSection, key));
}

void CClientSettings::WriteNum(std::string_view key, int v) const { m_ini.WriteInt(kSection, key, v); }

void CClientSettings::SetCustomBgPath(std::string_view path) const {
  m_ini.WriteString("BgSettings", "CustomBgPath", ToFile(path), true);
}

void CClientSettings::WriteText(std::string_view key, std::string_view v) const {
  m_ini.WriteString(kSection, key, ToFile(v), true);
}

std::string CClientSettings::ReadAndKeep(std::string_view key) {
  std::string v = ReadText(key);
  sys::MutexLock guard(m_lock);
  m_texts[std::string(key)] = v;
  return v;
}

int CClientSettings::GetIsFPSend() {
  const int v = ReadNum("isFPSend");
  sys::MutexLock guard(m_lock);
  m_numbers["isFPSend"] = v;
  return v;
}

std::string CClientSettings::ReadSecret(std::string_view key, bool legacyTwice) const {
  const std::string stored = m_ini.ReadString(kSection, key);
  if (stored.empty()) return {};
  const std::string bytes = base64::Decode(stored);
  if (m_protection)
    if (auto plain = m_protection->Unprotect(bytes)) return *plain;
  // Protected with a key this user no longer has: unreadable, and kept.
  if (bytes.compare(0, 3, "TP1") == 0) return {};
  // An older file's form: Base64 applied twice (the password) or the clear
  // text (the speech credentials). Read once, then stored protected.
  const std::string plain = FromFile(legacyTwice ? base64::Decode(base64::Decode(stored)) : stored);
  if (!plain.empty()) WriteSecret(key, plain);
  return plain;
}

void CClientSettings::WriteSecret(std::string_view key, std::string_view plain) const {
  if (plain.empty()) {
    m_ini.WriteString(kSection, key, "", true);
    return;
  }
  // Without a key nothing is stored: never the clear text.
  if (!m_protection) return;
  if (auto bytes = m_protection->Protect(plain))
    m_ini.WriteString(kSection, key, base64::Encode(*bytes), true);
}

std::string CClientSettings::GetPassword() {
  std::string plain = ReadSecret("password", true);
  sys::MutexLock guard(m_lock);
  m_texts["password"] = plain;
  return plain;
}

void CClientSettings::SetPassword(std::string_view plain) {
  {
    sys::MutexLock guard(m_lock);
    m_texts["password"] = std::string(plain);
  }
  WriteSecret("password", plain);
}

std::string CClientSettings::GetConnectAddress() const {
  sys::MutexLock guard(m_lock);
  return m_connectAddress;
}

void CClientSettings::SetConnectAddress(std::string_view address) {
  sys::MutexLock guard(m_lock);
  m_connectAddress = std::string(address);
}
