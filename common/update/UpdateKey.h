// The key an installation trusts for its updates: the Ed25519 public key in
// UpdateKey.pem beside the installed executables. It comes with the
// installation, never from a list; without it no list is trusted. The
// publisher signs the exact bytes of update.txt with the private key; the
// 64-byte signature lies beside the list (its address + ".sig").
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

struct evp_pkey_st;

class UpdateKey {
 public:
  static constexpr const char* kFileName = "UpdateKey.pem";
  static constexpr size_t kSignatureBytes = 64;

  UpdateKey();
  ~UpdateKey();
  UpdateKey(UpdateKey&&) noexcept;
  UpdateKey& operator=(UpdateKey&&) noexcept;

  // Reads `folder`/UpdateKey.pem. False with `*error` (naming the file and
  // what is wrong) when it is missing or holds no Ed25519 public key.
  bool Load(const std::string& folder, std::string* error);
  // A key in PEM text (tests, and Load).
  bool LoadPem(std::string_view pem);
  bool Loaded() const { return m_key != nullptr; }

  // True when `signature` is this key's signature of exactly `message`.
  bool Verify(std::string_view message, std::string_view signature) const;

 private:
  struct Free {
    void operator()(evp_pkey_st* key) const;
  };
  std::unique_ptr<evp_pkey_st, Free> m_key;
};
