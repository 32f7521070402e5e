#include "transport/CZqNetwork_U_Burst.h"

#include <algorithm>
#include <vector>

#include "transport/CZqNetwork_U.h"
#include "transport/CZqNetwork_U_Socket.h"

namespace {

thread_local int t_depth = 0;
// The connections kept for the burst's end, each with a reference.
thread_local std::vector<CZqNetwork_U_Socket*> t_kept;

}  // namespace

CZqNetwork_U_Burst::CZqNetwork_U_Burst() { ++t_depth; }

CZqNetwork_U_Burst::~CZqNetwork_U_Burst() {
  if (--t_depth > 0) return;
  std::vector<CZqNetwork_U_Socket*> kept;
  kept.swap(t_kept);
  // The connections of one endpoint are offered in one step, in the order
  // in which they were sent to.
  std::vector<bool> done(kept.size(), false);
  std::vector<CZqNetwork_U_Socket*> ready;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (done[i]) continue;
    CZqNetwork_U* net = kept[i]->m_pNet;
    ready.clear();
    for (size_t j = i; j < kept.size(); ++j) {
      CZqNetwork_U_Socket* s = kept[j];
      if (done[j] || s->m_pNet != net) continue;
      done[j] = true;
      if (s->State() != CZqNetwork_U_Socket::STATE_CLOSED && s->ReadyToSend()) ready.push_back(s);
    }
    if (!ready.empty()) net->Offer(ready.data(), ready.size());
  }
  for (CZqNetwork_U_Socket* s : kept) s->Release();
}

bool CZqNetwork_U_Burst::Defer(CZqNetwork_U_Socket* s) {
  if (t_depth == 0) return false;
  if (std::find(t_kept.begin(), t_kept.end(), s) == t_kept.end()) {
    s->AddRef();
    t_kept.push_back(s);
  }
  return true;
}
