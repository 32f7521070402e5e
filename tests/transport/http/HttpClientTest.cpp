// The HTTP client against a scripted server on loopback: replies in pieces,
// status codes, lengths, chunks, servers that stall or close early, bodies
// over the limit, the port of the address, and the node's life cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <boost/asio/buffers_iterator.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "support/HttpTestServer.h"
#include "support/TestSupport.h"
#include "transport/http/CZqNetwork_H.h"
#include "transport/http/CZqNetwork_H_Node.h"
#include "transport/resolve/CZqNetwork_Resolve.h"

namespace {

using namespace std::chrono_literals;
using httptest::Connection;
using httptest::HttpTestServer;
using Node = CZqNetwork_H_Node;

std::string Body(Node& node) {
  auto* b = node.Response();
  return std::string(boost::asio::buffers_begin(b->data()), boost::asio::buffers_end(b->data()));
}

// Polls the node until it reports a final state (read once) or the deadline.
Node::STATE Finish(Node& node, std::chrono::milliseconds deadline = 10s) {
  Node::STATE final = Node::STATE_RUNNING;
  testsupport::waitUntil(
      [&] {
        const Node::STATE s = node.State();
        if (s == Node::STATE_DONE || s == Node::STATE_FAILED) final = s;
        return final != Node::STATE_RUNNING;
      },
      deadline);
  return final;
}

void Pause() { std::this_thread::sleep_for(20ms); }  // lets the client see separate reads

class HttpClient : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(m_client.Init(), 1); }
  CZqNetwork_H m_client;
};

TEST_F(HttpClient, ReplySplitAcrossReadsGivesCodeAndBodyWithoutHeader) {
  HttpTestServer server([](Connection& c) {
    for (const char* piece :
         {"HTTP/1.1 2", "00 OK\r\nServer: t", "est\r\nX-A: 1\r", "\n\r", "\nhello ", "world"}) {
      c.Send(piece);
      Pause();
    }
  });
  ASSERT_TRUE(server.Ok());
  Node node(&m_client);
  ASSERT_TRUE(node.SetUrl(server.Url("/dir/file.txt?x=1")));
  m_client.Request(&node);
  EXPECT_EQ(Finish(node), Node::STATE_DONE) << node.Error();
  EXPECT_EQ(node.State(), Node::STATE_IDLE);  // the final state was reported once
  EXPECT_EQ(node.Code(), 200u);
  EXPECT_EQ(Body(node), "hello world");
  const std::string port = std::to_string(server.Port());
  EXPECT_EQ(
      server.LastRequest(),
      "GET /dir/file.txt?x=1 HTTP/1.1\r\nAccept: */*\r\nCache-Control: no-cache\r\nConnection: close\r\n"
      "Host: 127.0.0.1:" +
          port + "\r\nPragma: no-cache\r\n\r\n");
}

struct ReplyCase {
  const char* name;
  std::vector<std::string> pieces;
  bool keepOpen;  // the server waits for the client to close instead of closing
  uint64_t maxBody;
  Node::STATE state;
  uint32_t code;
  std::string body;
  const char* error;  // part of Error() when failed
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

std::string Repeat(char c, size_t n) { return std::string(n, c); }

const ReplyCase kReplies[] = {
    {"NotFoundIsDoneWithItsCode",
     {"HTTP/1.1 404 Not Found\r\n\r\n", "no such page"},
     false,
     0,
     Node::STATE_DONE,
     404,
     "no such page",
     ""},
    {"LengthEndsTheBodyOnAnOpenConnection",
     {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab", "cde"},
     true,
     0,
     Node::STATE_DONE,
     200,
     "abcde",
     ""},
    {"BytesBeyondTheLengthAreIgnored",
     {"HTTP/1.1 200 OK\r\ncontent-length: 3\r\n\r\nabcdef"},
     false,
     0,
     Node::STATE_DONE,
     200,
     "abc",
     ""},
    {"ChunkedBodyIsDecoded",
     {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n",
      "5;ext=1\r\npedia\r\nE\r\n in\r\n\r\nchunks.", "\r\n0\r\nX-Trailer: 1\r\n\r\n"},
     true,
     0,
     Node::STATE_DONE,
     200,
     "Wikipedia in\r\n\r\nchunks.",
     ""},
    {"Http10ReplyEndsWhenTheServerCloses",
     {"HTTP/1.0 200 OK\r\n\r\n", "all of it"},
     false,
     0,
     Node::STATE_DONE,
     200,
     "all of it",
     ""},
    {"StatusLineWithoutCodeFails",
     {"HTTP/1.1\r\n\r\nbody"},
     false,
     0,
     Node::STATE_FAILED,
     0,
     "",
     "bad response"},
    {"EmptyBody",
     {"HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n"},
     true,
     0,
     Node::STATE_DONE,
     204,
     "",
     ""},
    {"ServerClosesBeforeTheLength",
     {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this"},
     false,
     0,
     Node::STATE_FAILED,
     200,
     "only this",
     "closed before the end"},
    {"ServerClosesInsideTheHeader",
     {"HTTP/1.1 200 OK\r\nContent-"},
     false,
     0,
     Node::STATE_FAILED,
     200,  // the status line was whole
     "",
     "header"},
    {"ServerClosesWithoutAReply", {}, false, 0, Node::STATE_FAILED, 0, "", "header"},
    {"ServerClosesInsideAChunk",
     {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nshort"},
     false,
     0,
     Node::STATE_FAILED,
     200,
     "short",
     "last chunk"},
    {"MalformedChunkFails",
     {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"},
     true,
     0,
     Node::STATE_FAILED,
     200,
     "",
     "bad chunk"},
    {"BodyOverTheLimitWithoutLength",
     {"HTTP/1.1 200 OK\r\n\r\n", Repeat('a', 600000), Repeat('b', 600000)},
     true,
     1000000,
     Node::STATE_FAILED,
     200,
     "",
     "body too long"},
    {"AnnouncedLengthOverTheLimit",
     {"HTTP/1.1 200 OK\r\nContent-Length: 1000001\r\n\r\nabc"},
     true,
     1000000,
     Node::STATE_FAILED,
     200,
     "",
     "body too long"},
    {"ChunkedBodyOverTheLimit",
     {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n8\r\n12345678\r\n8\r\n12345678\r\n0\r\n\r\n"},
     true,
     12,
     Node::STATE_FAILED,
     200,
     "12345678",
     "body too long"},
    {"BodyAtTheLimit",
     {"HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n", "123456789012"},
     true,
     12,
     Node::STATE_DONE,
     200,
     "123456789012",
     ""},
    {"HeaderOverItsLimit",
     {"HTTP/1.1 200 OK\r\nX-Big: " + Repeat('x', 70000) + "\r\n\r\nbody"},
     true,
     0,
     Node::STATE_FAILED,
     200,
     "",
     "header too long"},
    {"BadContentLength",
     {"HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\nbody"},
     true,
     0,
     Node::STATE_FAILED,
     200,
     "",
     "content length"},
};

class HttpReplies : public HttpClient, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(HttpReplies, EndInTheRightState) {
  const ReplyCase& c = GetParam();
  HttpTestServer server([&c](Connection& conn) {
    for (const std::string& piece : c.pieces) {
      if (!conn.Send(piece)) return;
      Pause();
    }
    if (c.keepOpen) conn.WaitForClose();
  });
  ASSERT_TRUE(server.Ok());
  Node node(&m_client);
  ASSERT_TRUE(node.SetUrl(server.Url("/")));
  if (c.maxBody) node.SetMaxBody(c.maxBody);
  m_client.Request(&node);
  EXPECT_EQ(Finish(node), c.state) << node.Error();
  if (c.state == Node::STATE_DONE) {
    EXPECT_EQ(node.Error(), "");
  } else {
    EXPECT_NE(node.Error().find(c.error), std::string::npos) << node.Error();
  }
  EXPECT_EQ(node.Code(), c.code);
  if (c.state == Node::STATE_DONE || !c.body.empty()) {
    EXPECT_EQ(Body(node), c.body);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpReplies, ::testing::ValuesIn(kReplies),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpClient, StalledServerOrConnectHitsItsTimeOut) {
  // A server that sends part of its header and then nothing; and one that
  // never accepts, with its queue full, so the connect itself hangs.
  HttpTestServer slow([](Connection& c) {
    c.Send("HTTP/1.1 200 OK\r\n");
    c.WaitForClose();
  });
  HttpTestServer deaf(nullptr, 0, false);
  ASSERT_TRUE(slow.Ok() && deaf.Ok());
  deaf.FillBacklog();
  struct Case {
    HttpTestServer* server;
    uint32_t connectMs, totalMs, idleMs;
    const char* error;
  };
  for (const Case& c : {Case{&slow, 5000, 300, 0, "time-out"}, Case{&deaf, 300, 20000, 0, "connect time-out"},
                        Case{&slow, 5000, 0, 300, "idle time-out"}}) {
    SCOPED_TRACE(c.error);
    Node node(&m_client);
    ASSERT_TRUE(node.SetUrl(c.server->Url("/")));
    node.SetTimeouts(c.connectMs, c.totalMs);
    node.SetIdleTimeout(c.idleMs);
    const auto start = std::chrono::steady_clock::now();
    m_client.Request(&node);
    EXPECT_EQ(Finish(node), Node::STATE_FAILED);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 290ms);
    EXPECT_EQ(node.Error(), c.error);
  }
}

TEST_F(HttpClient, SinkTakesTheBodyAsItArrivesWhileProgressIsReadable) {
  // The server sends half the body, then waits until the test has seen it
  // arrive before it sends the rest.
  const std::string body = Repeat('x', 40000) + Repeat('y', 40000);
  std::atomic<bool> seenHalf{false};
  HttpTestServer server([&](Connection& c) {
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n");
    c.Send(body.substr(0, 40000));
    testsupport::waitUntil([&] { return seenHalf.load(); }, 10s);
    c.Send(body.substr(40000));
    c.WaitForClose();
  });
  ASSERT_TRUE(server.Ok());
  Node node(&m_client);
  ASSERT_TRUE(node.SetUrl(server.Url("/big.bin")));
  std::string sunk;
  std::atomic<uint32_t> codeAtFirstByte{0};
  node.SetBodySink([&](const char* d, size_t n) {
    if (sunk.empty()) codeAtFirstByte = node.Code();
    sunk.append(d, n);
    return true;
  });
  m_client.Request(&node);
  ASSERT_TRUE(testsupport::waitUntil([&] { return node.Received() == 40000; }, 10s)) << node.Received();
  EXPECT_EQ(node.Announced(), int64_t(body.size()));
  EXPECT_FALSE(node.WaitFor(1ms));  // still running
  seenHalf = true;
  EXPECT_TRUE(node.WaitFor(10s));
  EXPECT_EQ(node.State(), Node::STATE_DONE) << node.Error();
  EXPECT_EQ(node.Received(), body.size());
  EXPECT_EQ(codeAtFirstByte.load(), 200u);
  EXPECT_EQ(sunk, body);
  EXPECT_EQ(node.Response()->size(), 0u);  // nothing went to memory
}

TEST_F(HttpClient, BodyPastTheListedSizeOrRefusedBySinkFailsAtOnce) {
  // Each server keeps its connection open: the failure must come from the
  // bytes themselves, not from the close or a time-out.
  struct Case {
    const char* name;
    std::string reply;
    bool refuse;
    const char* error;
  };
  const Case cases[] = {
      {"NoLength", "HTTP/1.1 200 OK\r\n\r\n" + Repeat('a', 101), false, "body too long"},
      {"Announced", "HTTP/1.1 200 OK\r\nContent-Length: 101\r\n\r\n", false, "body too long"},
      {"Chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n65\r\n", false, "body too long"},
      {"Refused", "HTTP/1.1 200 OK\r\n\r\nabc", true, "body refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpTestServer server([&](Connection& conn) {
      conn.Send(c.reply);
      conn.WaitForClose();
    });
    ASSERT_TRUE(server.Ok());
    Node node(&m_client);
    ASSERT_TRUE(node.SetUrl(server.Url("/")));
    node.SetMaxBody(100);
    node.SetTimeouts(5000, 60000);
    uint64_t sunk = 0;
    node.SetBodySink([&](const char*, size_t n) {
      sunk += n;
      return !c.refuse;
    });
    const auto start = std::chrono::steady_clock::now();
    m_client.Request(&node);
    EXPECT_EQ(Finish(node), Node::STATE_FAILED);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(node.Error(), c.error);
    EXPECT_LE(sunk, 100u);
  }
}

TEST_F(HttpClient, RefusedConnectionFails) {
  uint16_t port;
  {
    HttpTestServer closed(nullptr);
    port = closed.Port();
  }  // nothing listens there any more
  Node node(&m_client);
  node.SetHost("127.0.0.1");
  node.SetPort(port);
  m_client.Request(&node);
  EXPECT_EQ(Finish(node), Node::STATE_FAILED);
  EXPECT_NE(node.Error().find("connect"), std::string::npos) << node.Error();
}

TEST_F(HttpClient, LocalhostByNameAndSeveralNodesAtOnce) {
  HttpTestServer server([](Connection& c) {
    const std::string& r = c.Request();
    const std::string path = r.substr(4, r.find(' ', 4) - 4);
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(path.size()) + "\r\n\r\n" + path);
  });
  ASSERT_TRUE(server.Ok());
  std::vector<std::unique_ptr<Node>> nodes;
  for (int i = 0; i < 8; ++i) {
    nodes.push_back(std::make_unique<Node>(&m_client));
    ASSERT_TRUE(
        nodes.back()->SetUrl("http://localhost:" + std::to_string(server.Port()) + "/n" + std::to_string(i)));
    m_client.Request(nodes.back().get());
  }
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(Finish(*nodes[i]), Node::STATE_DONE) << nodes[i]->Error();
    EXPECT_EQ(Body(*nodes[i]), "/n" + std::to_string(i));
  }
  EXPECT_EQ(server.Accepted(), 8);
}

TEST_F(HttpClient, NodeCanBeRequestedAgainAndAppendsToItsResponse) {
  HttpTestServer server([](Connection& c) { c.Send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc"); });
  Node node(&m_client);
  ASSERT_TRUE(node.SetUrl(server.Url("/")));
  m_client.Request(&node);
  m_client.Request(&node);  // ignored while running
  ASSERT_EQ(Finish(node), Node::STATE_DONE);
  m_client.Request(&node);
  ASSERT_EQ(Finish(node), Node::STATE_DONE);
  EXPECT_EQ(Body(node), "abcabc");
  node.Response()->consume(node.Response()->size());
  EXPECT_EQ(server.Accepted(), 2);
}

TEST_F(HttpClient, UnsafeHostOrPathFailsWithoutConnecting) {
  HttpTestServer server([](Connection& c) { c.Send("HTTP/1.1 200 OK\r\n\r\n"); });
  const std::pair<std::string, std::string> cases[] = {
      {"127.0.0.1", "/a\r\nX-Injected: 1"}, {"127.0.0.1\r\nX: 1", "/"}, {"127.0.0.1", "/a b"}, {"", "/"}};
  for (const auto& [host, path] : cases) {
    Node node(&m_client);
    node.SetHost(host);
    node.SetPath(path);
    node.SetPort(server.Port());
    m_client.Request(&node);
    EXPECT_EQ(node.State(), Node::STATE_FAILED);  // at once
    EXPECT_EQ(node.Error(), "bad host or path");
  }
  EXPECT_EQ(server.Accepted(), 0);
  Node node(&m_client);
  EXPECT_FALSE(node.SetUrl("https://example.invalid/"));
  EXPECT_FALSE(node.SetUrl("http://host:99999/"));
}

TEST_F(HttpClient, CancelQuitAndDestroyWhileRunning) {
  HttpTestServer server([](Connection& c) { c.WaitForClose(); });  // never answers
  ASSERT_TRUE(server.Ok());
  Node cancelled(&m_client), quitted(&m_client);
  for (Node* n : {&cancelled, &quitted}) {
    ASSERT_TRUE(n->SetUrl(server.Url("/")));
    m_client.Request(n);
  }
  {
    Node dropped(&m_client);  // goes while its request runs
    ASSERT_TRUE(dropped.SetUrl(server.Url("/")));
    m_client.Request(&dropped);
  }
  ASSERT_TRUE(testsupport::waitUntil([&] { return server.Accepted() >= 2; }, 5s));
  cancelled.Cancel();
  EXPECT_EQ(Finish(cancelled), Node::STATE_FAILED);
  EXPECT_EQ(cancelled.Error(), "cancelled");
  m_client.Quit();
  EXPECT_EQ(quitted.State(), Node::STATE_FAILED);  // Quit waited for it to end
  EXPECT_EQ(quitted.Error(), "client stopped");
  m_client.Request(&quitted);  // a stopped client fails requests at once
  EXPECT_EQ(quitted.State(), Node::STATE_FAILED);
  EXPECT_EQ(quitted.Error(), "client not running");
  ASSERT_EQ(m_client.Init(), 1);  // and can start again
  m_client.Request(&cancelled);
  m_client.Quit();
  EXPECT_EQ(cancelled.State(), Node::STATE_FAILED);
}

TEST(HttpClientAlone, RequestWithoutInitFailsAtOnce) {
  CZqNetwork_H client;
  Node node(&client);
  node.SetHost("127.0.0.1");
  client.Request(&node);
  EXPECT_EQ(node.State(), Node::STATE_FAILED);
}

// Port 80 and a name that does not resolve, in a network namespace of the
// test's own (no other server's port 80, no name server reachable).
TEST(HttpClientNamespace, DefaultPortIsTheHttpServiceAndUnknownHostsFail) {
  std::string why;
  if (!httptest::EnterOwnNetworkNamespace(&why)) GTEST_SKIP() << why;
  HttpTestServer server([](Connection& c) { c.Send("HTTP/1.1 200 OK\r\n\r\nport 80"); }, 80);
  ASSERT_TRUE(server.Ok());
  CZqNetwork_H client;
  ASSERT_EQ(client.Init(), 1);
  Node node(&client);
  ASSERT_TRUE(node.SetUrl("http://127.0.0.1/index.html"));
  EXPECT_EQ(node.Port(), 0);
  client.Request(&node);
  EXPECT_EQ(Finish(node), Node::STATE_DONE) << node.Error();
  EXPECT_EQ(Body(node), "port 80");
  EXPECT_NE(server.LastRequest().find("Host: 127.0.0.1:80\r\n"), std::string::npos);

  Node unknown(&client);
  unknown.SetHost("no-such-host.invalid");
  unknown.SetTimeouts(8000, 8000);
  client.Request(&unknown);
  EXPECT_EQ(Finish(unknown), Node::STATE_FAILED);
  EXPECT_NE(unknown.Error().find("resolve"), std::string::npos) << unknown.Error();
  EXPECT_EQ(server.Accepted(), 1);
}

// A name with two addresses whose first refuses the connection: the
// client goes on to the second.
TEST(HttpClientHosts, SecondAddressIsTriedWhenTheFirstRefuses) {
  std::string why;
  if (!httptest::UseOwnHostsFile("127.0.0.1 localhost\n127.0.0.2 twohosts.test\n127.0.0.1 twohosts.test\n",
                                 &why))
    GTEST_SKIP() << why;
  std::vector<std::string> addresses;
  CZqNetwork_Resolve::Lookup("twohosts.test", &addresses);
  std::sort(addresses.begin(), addresses.end());
  ASSERT_EQ(addresses, (std::vector<std::string>{"127.0.0.1", "127.0.0.2"}));
  // The order the client will try them in; the server listens on the second.
  boost::asio::io_context io;
  boost::system::error_code ec;
  const auto endpoints = boost::asio::ip::tcp::resolver(io).resolve(
      "twohosts.test", "http", boost::asio::ip::tcp::resolver::address_configured, ec);
  ASSERT_FALSE(ec) << ec.message();
  ASSERT_EQ(endpoints.size(), 2u);
  const std::string second = std::next(endpoints.begin())->endpoint().address().to_string();
  HttpTestServer server([](Connection& c) { c.Send("HTTP/1.1 200 OK\r\n\r\nsecond"); }, 0, true,
                        second.c_str());
  ASSERT_TRUE(server.Ok());
  CZqNetwork_H client;
  ASSERT_EQ(client.Init(), 1);
  Node node(&client);
  ASSERT_TRUE(node.SetUrl("http://twohosts.test:" + std::to_string(server.Port()) + "/"));
  client.Request(&node);
  EXPECT_EQ(Finish(node), Node::STATE_DONE) << node.Error();
  EXPECT_EQ(Body(node), "second");
  EXPECT_NE(server.LastRequest().find("Host: twohosts.test:" + std::to_string(server.Port())),
            std::string::npos);
}

}  // namespace
