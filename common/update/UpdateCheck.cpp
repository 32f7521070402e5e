#include "common/update/UpdateCheck.h"

#include <boost/asio/buffers_iterator.hpp>

#include <chrono>

#include "common/update/VersionFiles.h"
#include "transport/http/CZqNetwork_H.h"
#include "transport/http/CZqNetwork_H_Node.h"
#include "transport/http/HttpUrl.h"

UpdateCheck::UpdateCheck(CZqNetwork_H& http, const UpdateKey& key, Limits limits)
    : m_http(http), m_key(key), m_limits(limits) {}

void UpdateCheck::Cancel() {
  std::lock_guard lock(m_lock);
  m_cancelled = true;
  if (m_current) m_current->Cancel();
}

UpdateCheck::Answer UpdateCheck::get(const std::string& url, uint64_t maxBytes) {
  Answer a;
  CZqNetwork_H_Node node(&m_http);
  if (!node.SetUrl(url)) {
    a.error = "不是http地址";
    return a;
  }
  node.SetTimeouts(m_limits.connectMs, m_limits.totalMs);
  node.SetMaxBody(maxBytes);
  {
    std::lock_guard lock(m_lock);
    if (m_cancelled) {
      a.error = "cancelled";
      return a;
    }
    m_current = &node;
  }
  m_http.Request(&node);
  // The node ends by its own time-outs; the margin only guards against a
  // client that stopped serving it.
  if (!node.WaitFor(std::chrono::milliseconds(m_limits.totalMs) + std::chrono::seconds(5))) {
    node.Cancel();
    node.WaitFor(std::chrono::seconds(5));
  }
  {
    std::lock_guard lock(m_lock);
    m_current = nullptr;
  }
  const CZqNetwork_H_Node::STATE state = node.State();
  a.code = node.Code();
  if (state != CZqNetwork_H_Node::STATE_DONE) {
    a.error = node.Error().empty() ? "no answer" : node.Error();
    return a;
  }
  a.ok = true;
  const auto* b = node.Response();
  a.body.assign(boost::asio::buffers_begin(b->data()), boost::asio::buffers_end(b->data()));
  return a;
}

UpdateCheck::Result UpdateCheck::Fetch(const std::string& url, const std::string& product,
                                       const std::string& installedVersion, size_t valueBytes) {
  Result r;
  auto fail = [&](Outcome outcome, const std::string& why) {
    r.outcome = outcome;
    r.error = why;
    r.text.clear();
    r.list = UpdateList();
    return r;
  };
  HttpUrl parsed;
  if (!HttpUrl::Parse(url, parsed)) return fail(Outcome::kNoAddress, "");

  // Texts name the file first (what a status line can show), the address
  // last.
  const std::string listName = UpdateList::LocalName(parsed.path.substr(0, parsed.path.find('?')));
  const std::string sigName = listName + ".sig";
  const std::string where = " (" + url + ")";
  const Answer list = get(url, m_limits.maxListBytes);
  if (list.ok && list.code == 404) return fail(Outcome::kNotFound, "");
  if (!list.ok) return fail(Outcome::kFailed, listName + ": 连接服务器失败, " + list.error + where);
  if (list.code != 200)
    return fail(Outcome::kFailed, listName + ": 服务器回答" + std::to_string(list.code) + where);

  const std::string sigUrl = url + ".sig";
  const Answer sig = get(sigUrl, UpdateKey::kSignatureBytes);
  const std::string sigWhere = " (" + sigUrl + ")";
  if (!sig.ok) return fail(Outcome::kRefused, sigName + ": 没有签名, " + sig.error + sigWhere);
  if (sig.code != 200)
    return fail(Outcome::kRefused, sigName + ": 没有签名, 服务器回答" + std::to_string(sig.code) + sigWhere);
  if (sig.body.size() != UpdateKey::kSignatureBytes)
    return fail(Outcome::kRefused,
                sigName + ": 签名长度不对, " + std::to_string(sig.body.size()) + " 字节" + sigWhere);
  if (!m_key.Verify(list.body, sig.body)) return fail(Outcome::kRefused, listName + ": 签名验证失败" + where);

  std::string why;
  if (!r.list.Parse(list.body, product, valueBytes, &why)) return fail(Outcome::kRefused, why);
  if (VersionFiles::Number(r.list.Version()) < VersionFiles::Number(installedVersion))
    return fail(Outcome::kRefused, listName + ": 版本" + r.list.Version() + "低于已安装的版本" +
                                       installedVersion + ", 拒绝降级" + where);
  r.outcome = Outcome::kVerified;
  r.text = list.body;
  return r;
}
