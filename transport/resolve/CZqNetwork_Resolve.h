// A list of IPv4 addresses as dotted texts, the result of resolving a host
// name. Lookup is the resolution the transport offers as CZqNetwork::Resolve.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CZqNetwork_Resolve {
 public:
  CZqNetwork_Resolve() = default;
  // The addresses of `name` (see Lookup).
  explicit CZqNetwork_Resolve(const char* name);
  CZqNetwork_Resolve(const CZqNetwork_Resolve&) = default;
  CZqNetwork_Resolve(CZqNetwork_Resolve&&) noexcept = default;
  CZqNetwork_Resolve& operator=(const CZqNetwork_Resolve&) = default;
  CZqNetwork_Resolve& operator=(CZqNetwork_Resolve&&) noexcept = default;
  ~CZqNetwork_Resolve() = default;

  uint32_t IPs() const { return static_cast<uint32_t>(m_IPs.size()); }
  // The text at `index`; null past the end.
  const char* IP(uint32_t index) const { return index < m_IPs.size() ? m_IPs[index].c_str() : nullptr; }
  // Removes the first text; nothing on an empty list.
  void Pop();
  std::vector<std::string>& List() { return m_IPs; }

  // Empties `list`, then: a dotted IPv4 address stands for itself; any other
  // name gives every IPv4 address it resolves to, in the resolver's order,
  // as "a.b.c.d". A failed lookup leaves the list empty.
  static void Lookup(const char* name, std::vector<std::string>* list);

 private:
  std::vector<std::string> m_IPs;
};
