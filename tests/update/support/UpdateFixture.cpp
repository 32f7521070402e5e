#include "update/support/UpdateFixture.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <chrono>
#include <sstream>
#include <stdexcept>

#include "common/update/Sha256.h"
#include "support/BuildPath.h"
#include "support/TestSupport.h"

namespace updatetest {

TestKey::TestKey() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {
  if (!m_key) throw std::runtime_error("no Ed25519 key");
}

TestKey::~TestKey() { EVP_PKEY_free(static_cast<EVP_PKEY*>(m_key)); }

std::string TestKey::PublicPem() const {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PUBKEY(bio, static_cast<EVP_PKEY*>(m_key));
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<size_t>(n));
  BIO_free(bio);
  return pem;
}

std::string TestKey::Sign(const std::string& message) const {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  unsigned char sig[64];
  size_t len = sizeof sig;
  EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(m_key));
  EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(message.data()), message.size());
  EVP_MD_CTX_free(ctx);
  return std::string(reinterpret_cast<char*>(sig), len);
}

UpdateServer::UpdateServer()
    : m_http(std::make_unique<httptest::HttpTestServer>([this](httptest::Connection& c) { serve(c); })) {}

void UpdateServer::Put(const std::string& path, Served answer) {
  std::lock_guard lock(m_lock);
  m_answers[path] = std::move(answer);
}

void UpdateServer::Remove(const std::string& path) {
  std::lock_guard lock(m_lock);
  m_answers.erase(path);
}

void UpdateServer::PutList(const std::string& path, const std::string& list, const TestKey& key) {
  Put(path, list);
  Put(path + ".sig", key.Sign(list));
}

std::vector<std::string> UpdateServer::Requests() const {
  std::lock_guard lock(m_lock);
  return m_requests;
}

void UpdateServer::serve(httptest::Connection& c) {
  const std::string& r = c.Request();
  const size_t start = r.find(' ') + 1;
  const std::string path = r.substr(start, r.find(' ', start) - start);
  Served a;
  {
    std::lock_guard lock(m_lock);
    m_requests.push_back(path);
    auto it = m_answers.find(path);
    if (it == m_answers.end())
      a = Served{404, "no such file", 0, {}, 0};
    else
      a = it->second;
  }
  const std::string head = "HTTP/1.1 " + std::to_string(a.code) + (a.code == 200 ? " OK" : " Not Found") +
                           "\r\nContent-Length: " + std::to_string(a.body.size()) + "\r\n\r\n";
  if (a.cutAfter) {
    c.Send(head + a.body.substr(0, a.cutAfter));
    return;
  }
  if (a.trickleBytes) {
    if (!a.trickleHeader && !c.Send(head)) return;
    const std::string trickled = a.trickleHeader ? head + a.body : a.body;
    for (size_t at = 0; at < trickled.size(); at += a.trickleBytes) {
      // The peer's close ends the trickle.
      if (c.WaitForClose(a.trickleMs)) return;
      if (!c.Send(trickled.substr(at, a.trickleBytes))) return;
    }
    return;
  }
  if (a.holdAfter) {
    c.Send(head + a.body.substr(0, a.holdAfter));
    ++m_held;
    while (!m_release && !c.WaitForClose(10)) {
    }
    --m_held;
    if (!m_release) return;
    c.Send(a.body.substr(a.holdAfter));
    return;
  }
  c.Send(head + a.body + a.extra);
  if (!a.extra.empty()) c.WaitForClose(10000);
}

std::string MakeList(const std::string& product, const std::string& version,
                     const std::vector<ListedFile>& files, const std::string& extra) {
  std::ostringstream s;
  s << "[" << product << "]\r\nVERSION=" << version << "\r\n";
  for (size_t i = 0; i < files.size(); ++i) {
    s << "FILE" << i << "=" << files[i].path << "\r\n";
    s << "SIZE" << i << "=" << files[i].bytes.size() << "\r\n";
    s << "SHA256" << i << "=" << Sha256::ToHex(Sha256::Of(files[i].bytes)) << "\r\n";
  }
  s << extra;
  return s.str();
}

std::string VersionFileText(const std::string& version, const std::string& product, const std::string& url) {
  return "[Version]\r\nversion=" + version + "\r\nproduceName=" + product + "\r\nUpdateUrl=" + url + "\r\n";
}

std::string ReadFile(const fs::path& p) { return testsupport::readFile(p); }

void WriteFile(const fs::path& p, const std::string& bytes, fs::perms mode) {
  fs::create_directories(p.parent_path());
  testsupport::writeFile(p, bytes);
  fs::permissions(p, mode);
}

void WriteInstallationA(const fs::path& folder, const std::string& listUrl, const TestKey& key) {
  fs::create_directories(folder);
  WriteFile(folder / "DIZ", ReadFile(UPDATE_TEST_PRODUCT_A), fs::perms(0755));
  WriteFile(folder / "data.txt", "data A", fs::perms(0640));
  WriteFile(folder / "same.txt", "unchanged");
  WriteFile(folder / "Styles" / "look.qss", "QWidget {}");
  WriteFile(folder / "DIZVersion.xml", VersionFileText("1.0", "DIZ", listUrl));
  WriteFile(folder / "UpdateKey.pem", key.PublicPem());
}

std::vector<ListedFile> VersionB(const std::string& listUrl) {
  return {{"/files/DIZ", ReadFile(UPDATE_TEST_PRODUCT_B)},
          {"/files/data.txt", "data B"},
          {"/files/DIZVersion.xml", VersionFileText("2.0", "DIZ", listUrl)},
          {"/files/new.dat", "a new data file"},
          {"tool", ReadFile(UPDATE_TEST_PRODUCT_B)}};
}

void ServeVersion(UpdateServer& server, const TestKey& key, const std::vector<ListedFile>& files,
                  const std::string& version) {
  for (const ListedFile& f : files) server.Put(f.path[0] == '/' ? f.path : "/" + f.path, f.bytes);
  server.PutList("/update.txt", MakeList("DIZ", version, files), key);
}

std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  auto describe = [](const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    std::ostringstream d;
    d << std::oct << (st.st_mode & 07777) << " ";
    if (S_ISLNK(st.st_mode))
      d << "link " << fs::read_symlink(p).string();
    else if (S_ISDIR(st.st_mode))
      d << "dir";
    else
      d << "file " << ReadFile(p);
    return d.str();
  };
  out["."] = describe(root);
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
    out[fs::relative(it->path(), root).string()] = describe(it->path());
  for (const auto& e : fs::directory_iterator(root.parent_path()))
    if (e.path().filename().string()[0] == '.') out["../" + e.path().filename().string()] = "present";
  return out;
}

}  // namespace updatetest
