// SHA-256 of a stream of bytes (OpenSSL), and the hexadecimal form the
// update list writes it in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

class Sha256 {
 public:
  using Digest = std::array<uint8_t, 32>;

  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;

  void Update(const void* data, size_t size);
  // The digest of everything given; the object starts anew afterwards.
  Digest Final();

  static Digest Of(std::string_view bytes);
  static std::string ToHex(const Digest& digest);
  // 64 hexadecimal digits of either case; false for anything else.
  static bool FromHex(std::string_view hex, Digest* digest);

 private:
  struct Free {
    void operator()(evp_md_ctx_st* ctx) const;
  };
  std::unique_ptr<evp_md_ctx_st, Free> m_ctx;
};
