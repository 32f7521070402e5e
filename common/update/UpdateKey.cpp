#include "common/update/UpdateKey.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cerrno>
#include <cstring>

#include "common/util/AtomicFile.h"

namespace {

struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

constexpr size_t kMaxPemBytes = 16 * 1024;

}  // namespace

void UpdateKey::Free::operator()(evp_pkey_st* key) const { EVP_PKEY_free(key); }

UpdateKey::UpdateKey() = default;
UpdateKey::~UpdateKey() = default;
UpdateKey::UpdateKey(UpdateKey&&) noexcept = default;
UpdateKey& UpdateKey::operator=(UpdateKey&&) noexcept = default;

bool UpdateKey::LoadPem(std::string_view pem) {
  m_key.reset();
  if (pem.size() > kMaxPemBytes) return false;
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return false;
  EVP_PKEY* key = PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr);
  if (!key) return false;
  m_key.reset(key);
  if (EVP_PKEY_id(key) != EVP_PKEY_ED25519) {
    m_key.reset();
    return false;
  }
  return true;
}

bool UpdateKey::Load(const std::string& folder, std::string* error) {
  const std::string path = folder + "/" + kFileName;
  std::string pem;
  const int rc = atomicfile::ReadWhole(path, pem, kMaxPemBytes);
  if (rc != 0) {
    m_key.reset();
    *error = std::string(kFileName) + ": 没有升级公钥, 不检查更新 (" + std::strerror(rc) + ")";
    return false;
  }
  if (!LoadPem(pem)) {
    *error = std::string(kFileName) + ": 不是Ed25519公钥, 不检查更新";
    return false;
  }
  return true;
}

bool UpdateKey::Verify(std::string_view message, std::string_view signature) const {
  if (!m_key || signature.size() != kSignatureBytes) return false;
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, m_key.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                          signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}
