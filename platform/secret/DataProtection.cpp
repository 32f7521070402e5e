#include "secret/DataProtection.h"

#include <fcntl.h>
#if TANDORA_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace secret {
namespace {

constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;
constexpr char kMagic[] = "TP1";  // 3 bytes, also the associated data
constexpr size_t kMagicBytes = 3;

struct CipherFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;
#if TANDORA_HAVE_LIBSECRET
struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
struct GCharFree {
  void operator()(gchar* p) const { secret_password_free(p); }
};

const SecretSchema* Schema() {
  static const SecretSchema schema = {"org.tandora.SettingsKey",
                                      SECRET_SCHEMA_NONE,
                                      {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, {}}},
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

#endif

std::string ToHex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.size() % 2) return std::nullopt;
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = value(hex[i]), lo = value(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi << 4 | lo));
  }
  return out;
}

#if TANDORA_HAVE_LIBSECRET
// The key's hex text in the keyring: the text, "" when the keyring holds
// none, nullopt when no keyring answers.
std::optional<std::string> KeyringLookup(const std::string& application) {
  GError* error = nullptr;
  gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error, "application", application.c_str(),
                                             "purpose", "settings-key", nullptr);
  std::unique_ptr<GError, GErrorFree> e(error);
  std::unique_ptr<gchar, GCharFree> text(found);
  if (e) return std::nullopt;
  return text ? std::string(text.get()) : std::string();
}

bool KeyringStore(const std::string& application, const std::string& hex) {
  GError* error = nullptr;
  const std::string label = application + " settings key";
  gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), hex.c_str(),
                                           nullptr, &error, "application", application.c_str(), "purpose",
                                           "settings-key", nullptr);
  std::unique_ptr<GError, GErrorFree> e(error);
  return ok && !e;
}

#else
std::optional<std::string> KeyringLookup(const std::string&) { return std::nullopt; }
bool KeyringStore(const std::string&, const std::string&) { return false; }
#endif

}  // namespace

DataProtection::DataProtection(std::string application, std::string keyFile, bool useSecretService)
    : m_application(std::move(application)),
      m_keyFile(std::move(keyFile)),
      m_useSecretService(useSecretService) {}

std::string DataProtection::DefaultKeyFile(std::string_view application) {
  std::string base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME")) {
    base = std::string(home) + "/.config";
  }
  if (base.empty()) return {};
  return base + "/" + std::string(application) + "/secret.key";
}

bool DataProtection::KeyFromFile(bool create) {
  if (m_keyFile.empty()) return false;
  int fd = ::open(m_keyFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) {
    struct stat st;
    char buf[2 * kKeyBytes + 2];
    ssize_t n = -1;
    // A key file others can read, or that another user owns, is not used.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0)
      n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    if (n < static_cast<ssize_t>(2 * kKeyBytes)) return false;
    auto key = FromHex(std::string_view(buf, 2 * kKeyBytes));
    if (!key) return false;
    m_key = *key;
    return true;
  }
  if (!create || errno != ENOENT) return false;
  const auto slash = m_keyFile.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    // Parents with mode 0700, one level at a time.
    for (size_t i = 1; i <= slash; ++i)
      if (i == slash || m_keyFile[i] == '/') ::mkdir(m_keyFile.substr(0, i).c_str(), 0700);
  }
  unsigned char key[kKeyBytes];
  if (RAND_bytes(key, sizeof key) != 1) return false;
  const std::string hex = ToHex(std::string_view(reinterpret_cast<char*>(key), sizeof key)) + "\n";
  // Written whole under a temporary name, then linked into place: a second
  // process racing here either wins or reads the winner's key.
  const std::string temp = m_keyFile + ".tmp" + std::to_string(::getpid());
  fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written =
      ::write(fd, hex.data(), hex.size()) == static_cast<ssize_t>(hex.size()) && ::fsync(fd) == 0;
  ::close(fd);
  const bool linked = written && ::link(temp.c_str(), m_keyFile.c_str()) == 0;
  ::unlink(temp.c_str());
  if (!linked) return KeyFromFile(false);
  m_key.assign(reinterpret_cast<char*>(key), sizeof key);
  return true;
}

bool DataProtection::LoadKey() {
  if (m_key.size() == kKeyBytes) return true;
  if (m_useSecretService && std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    if (auto hex = KeyringLookup(m_application)) {
      if (auto key = FromHex(*hex); key && key->size() == kKeyBytes) {
        m_key = *key;
        m_source = "secret-service";
        return true;
      }
      // The keyring runs but holds no key: hand it the file's key, or a new one.
      if (!KeyFromFile(false)) {
        unsigned char fresh[kKeyBytes];
        if (RAND_bytes(fresh, sizeof fresh) == 1) m_key.assign(reinterpret_cast<char*>(fresh), sizeof fresh);
      }
      if (m_key.size() == kKeyBytes && KeyringStore(m_application, ToHex(m_key))) {
        m_source = "secret-service";
        return true;
      }
      m_key.clear();
    }
  }
  if (KeyFromFile(true)) {
    m_source = "file";
    return true;
  }
  return false;
}

std::optional<std::string> DataProtection::Protect(std::string_view plain) {
  std::lock_guard guard(m_lock);
  if (!LoadKey()) return std::nullopt;
  std::string out(kMagic, kMagicBytes);
  out.resize(kMagicBytes + kNonceBytes + plain.size() + kTagBytes);
  auto* nonce = reinterpret_cast<unsigned char*>(out.data() + kMagicBytes);
  auto* body = nonce + kNonceBytes;
  if (RAND_bytes(nonce, kNonceBytes) != 1) return std::nullopt;
  Cipher ctx(EVP_CIPHER_CTX_new());
  int n = 0, tail = 0;
  if (!ctx ||
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                         reinterpret_cast<const unsigned char*>(m_key.data()), nonce) != 1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(kMagic),
                        kMagicBytes) != 1 ||
      EVP_EncryptUpdate(ctx.get(), body, &n, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), body + n, &tail) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, body + plain.size()) != 1)
    return std::nullopt;
  return out;
}

std::optional<std::string> DataProtection::Unprotect(std::string_view bytes) {
  if (bytes.size() < kMagicBytes + kNonceBytes + kTagBytes || bytes.substr(0, kMagicBytes) != kMagic)
    return std::nullopt;
  std::lock_guard guard(m_lock);
  if (!LoadKey()) return std::nullopt;
  const auto* nonce = reinterpret_cast<const unsigned char*>(bytes.data() + kMagicBytes);
  const auto* body = nonce + kNonceBytes;
  const size_t length = bytes.size() - kMagicBytes - kNonceBytes - kTagBytes;
  std::string plain(length, '\0');
  unsigned char tag[kTagBytes];
  std::memcpy(tag, body + length, kTagBytes);
  Cipher ctx(EVP_CIPHER_CTX_new());
  int n = 0, tail = 0;
  if (!ctx ||
      EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                         reinterpret_cast<const unsigned char*>(m_key.data()), nonce) != 1 ||
      EVP_DecryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(kMagic),
                        kMagicBytes) != 1 ||
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &n, body,
                        static_cast<int>(length)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + n, &tail) != 1)
    return std::nullopt;
  return plain;
}

}  // namespace secret
