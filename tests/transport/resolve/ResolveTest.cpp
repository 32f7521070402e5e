// Name resolution to dotted IPv4 texts and the address list's value
// semantics.
#include <gtest/gtest.h>

#include <algorithm>

#include "transport/resolve/CZqNetwork_Resolve.h"

namespace {

TEST(Resolve, NamesAndDottedAddresses) {
  struct Case {
    const char* name;
    std::vector<std::string> expected;  // empty: the lookup fails
    bool exact;                         // else: contains the first expected text
  };
  const Case cases[] = {
      {"127.0.0.1", {"127.0.0.1"}, true},
      {"10.1.2.3", {"10.1.2.3"}, true},  // an address is never looked up
      {"255.255.255.255", {"255.255.255.255"}, true},
      {"localhost", {"127.0.0.1"}, false},
      {"127.1", {"127.0.0.1"}, true},  // not the strict form: the resolver reads it
      {"", {}, true},
      {"1.2.3.4.5", {}, true},
      {"no-such-host.invalid", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> list = {"stale"};
    CZqNetwork_Resolve::Lookup(c.name, &list);
    if (c.exact) {
      EXPECT_EQ(list, c.expected);
    } else {
      EXPECT_NE(std::find(list.begin(), list.end(), c.expected[0]), list.end());
      for (const std::string& ip : list) {
        unsigned a, b, cc, d;
        char tail;
        EXPECT_EQ(std::sscanf(ip.c_str(), "%u.%u.%u.%u%c", &a, &b, &cc, &d, &tail), 4) << ip;
      }
    }
  }
  std::vector<std::string> list = {"stale"};
  CZqNetwork_Resolve::Lookup(nullptr, &list);
  EXPECT_TRUE(list.empty());
  CZqNetwork_Resolve::Lookup("localhost", nullptr);  // nothing to fill: nothing happens
}

TEST(Resolve, ListCountIndexPopAndCopies) {
  CZqNetwork_Resolve r("10.0.0.7");
  ASSERT_EQ(r.IPs(), 1u);
  EXPECT_STREQ(r.IP(0), "10.0.0.7");
  EXPECT_EQ(r.IP(1), nullptr);
  r.List().push_back("10.0.0.8");
  CZqNetwork_Resolve copy(r);
  r.Pop();
  EXPECT_EQ(r.IPs(), 1u);
  EXPECT_STREQ(r.IP(0), "10.0.0.8");
  EXPECT_EQ(copy.IPs(), 2u);
  CZqNetwork_Resolve moved(std::move(copy));
  EXPECT_EQ(moved.IPs(), 2u);
  copy = moved;
  EXPECT_EQ(copy.IPs(), 2u);
  r.Pop();
  r.Pop();  // empty: does nothing
  EXPECT_EQ(r.IPs(), 0u);
  EXPECT_EQ(r.IP(0), nullptr);
}

}  // namespace
