// Fetching and checking an update list: the list at its address and its
// signature at the address + ".sig", both over HTTP with the caller's
// client. The list counts only when the trusted key verifies the signature
// over its exact bytes, its product's section passes UpdateList's rules and
// its version is not below the installed one (a replayed older list cannot
// take an installation back). Only a 200 answer counts; a 404 for the list
// means "no list" as before.
//
// Fetch blocks its thread; Cancel from any thread ends it.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "common/update/UpdateKey.h"
#include "common/update/UpdateList.h"

class CZqNetwork_H;
class CZqNetwork_H_Node;

class UpdateCheck {
 public:
  enum class Outcome {
    kNoAddress,  // not an http address: nothing was sent
    kFailed,     // the list could not be fetched (no answer, a code but 200 or 404)
    kNotFound,   // 404 for the list
    kRefused,    // fetched but not trusted
    kVerified,
  };
  struct Result {
    Outcome outcome = Outcome::kFailed;
    std::string error;  // one log line naming the file and the check; empty when verified or not found
    std::string text;   // the verified list's bytes
    UpdateList list;
  };
  struct Limits {
    uint32_t connectMs = 2000;
    uint32_t totalMs = 10000;
    uint64_t maxListBytes = 1 << 20;
  };

  UpdateCheck(CZqNetwork_H& http, const UpdateKey& key, Limits limits);
  UpdateCheck(const UpdateCheck&) = delete;
  UpdateCheck& operator=(const UpdateCheck&) = delete;

  // `product` names the list's section; `valueBytes` caps its values as the
  // caller reads them (VersionFiles' caps).
  Result Fetch(const std::string& url, const std::string& product, const std::string& installedVersion,
               size_t valueBytes);
  void Cancel();

 private:
  struct Answer {
    bool ok = false;  // the request ended with a status line
    uint32_t code = 0;
    std::string body;
    std::string error;
  };
  Answer get(const std::string& url, uint64_t maxBytes);

  CZqNetwork_H& m_http;
  const UpdateKey& m_key;
  Limits m_limits;
  std::mutex m_lock;  // guards the two below
  CZqNetwork_H_Node* m_current = nullptr;
  bool m_cancelled = false;
};
