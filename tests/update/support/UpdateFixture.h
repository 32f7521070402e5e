// What the update tests share: a signing key made by the test, an update
// server on loopback that serves lists, signatures and files (and can hold
// a file half sent, send too much, or answer 404), update lists with the
// sizes and hashes of their files, installation folders, and a snapshot of
// a folder to show that a refusal changed nothing.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/HttpTestServer.h"

namespace updatetest {

namespace fs = std::filesystem;

// An Ed25519 key pair.
class TestKey {
 public:
  TestKey();
  ~TestKey();
  TestKey(const TestKey&) = delete;
  TestKey& operator=(const TestKey&) = delete;
  std::string PublicPem() const;
  // The 64-byte signature of `message`.
  std::string Sign(const std::string& message) const;

 private:
  void* m_key;
};

// One answer of the server.
struct Served {
  int code = 200;
  std::string body;
  // > 0: send the header (the whole length announced) and this many bytes
  // of the body, then hold the connection until Release() or the close.
  size_t holdAfter = 0;
  // Bytes sent after the body, the connection kept open.
  std::string extra;
  // > 0: send the header and this many bytes of the body, then close.
  size_t cutAfter = 0;
  // > 0: send the header, then the body `trickleBytes` at a time, one
  // piece every `trickleMs` (until the body ends or the peer closes).
  size_t trickleBytes = 0;
  int trickleMs = 0;
  // With a trickle: the header trickles too, from its first byte.
  bool trickleHeader = false;
};

class UpdateServer {
 public:
  UpdateServer();
  void Put(const std::string& path, Served answer);
  void Put(const std::string& path, const std::string& body) { Put(path, Served{200, body, 0, {}, 0}); }
  void Remove(const std::string& path);  // then 404
  // Serves update.txt at `path` and its signature by `key` at path + ".sig".
  void PutList(const std::string& path, const std::string& list, const TestKey& key);
  std::string Url(const std::string& path) const { return m_http->Url(path); }
  uint16_t Port() const { return m_http->Port(); }
  int Accepted() const { return m_http->Accepted(); }
  // How many answers are being held half sent.
  int Held() const { return m_held.load(); }
  void Release() { m_release = true; }
  std::vector<std::string> Requests() const;

 private:
  void serve(httptest::Connection& c);
  mutable std::mutex m_lock;
  std::map<std::string, Served> m_answers;
  std::vector<std::string> m_requests;
  std::atomic<int> m_held{0};
  std::atomic<bool> m_release{false};
  std::unique_ptr<httptest::HttpTestServer> m_http;
};

// One file of a list: its server path and its bytes.
struct ListedFile {
  std::string path;
  std::string bytes;
};
// An update list for `product` offering `version`, with FILE, SIZE and
// SHA256 entries for each file; `extra` lines go into the section as they are.
std::string MakeList(const std::string& product, const std::string& version,
                     const std::vector<ListedFile>& files, const std::string& extra = {});

std::string VersionFileText(const std::string& version, const std::string& product, const std::string& url);

// An installation of the server at version A (1.0) in `folder`: the test
// program as DIZ, two data files, a style sheet, DIZVersion.xml naming
// `listUrl`, and `key` as the trusted key.
void WriteInstallationA(const fs::path& folder, const std::string& listUrl, const TestKey& key);
// The files of version B (2.0) of that installation, by server path.
std::vector<ListedFile> VersionB(const std::string& listUrl);
// Serves the files and their signed list at /update.txt.
void ServeVersion(UpdateServer& server, const TestKey& key, const std::vector<ListedFile>& files,
                  const std::string& version = "2.0");

// Every entry below `root` (and `root`'s siblings whose names start with
// '.', where staging folders go): kind, mode, bytes or link target.
std::map<std::string, std::string> Snapshot(const fs::path& root);

// testsupport's, with the folders made and the mode set.
std::string ReadFile(const fs::path& p);
void WriteFile(const fs::path& p, const std::string& bytes, fs::perms mode = fs::perms(0644));

}  // namespace updatetest
