// The HTTP client's parsers on their own: responses (chunked bodies above
// all) fed whole and byte by byte, and the addresses the client takes.
#include <gtest/gtest.h>

#include "transport/http/HttpResponseParser.h"
#include "transport/http/HttpUrl.h"

namespace {

const std::string kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

struct ParseCase {
  std::string input;  // after kChunkedHead unless it starts with "HTTP/"
  bool ok;
  bool done;
  std::string body;
  uint64_t maxBody = 0;
};

const ParseCase kCases[] = {
    {"0\r\n\r\n", true, true, ""},
    {"3\r\nabc\r\n0\r\n\r\n", true, true, "abc"},
    {"A\r\n0123456789\r\n1;name=value\r\nx\r\n0\r\nTrailer: y\r\n\r\n", true, true, "0123456789x"},
    {"a\n0123456789\n0\n\n", true, false, ""},  // bare line feeds end no line
    {"3\r\nabc\r\n0\r\n\r\nafter the end", true, true, "abc"},
    {"3\r\nab", true, false, "ab"},  // more to come
    {"3\r\nabc\r\n", true, false, "abc"},
    {"", true, false, ""},
    {"x\r\n", false, false, ""},
    {"\r\n", false, false, ""},
    {"3\r\nabcd\r\n0\r\n\r\n", false, false, "abc"},  // no line end after the chunk
    {"3\rabc", false, false, ""},
    {"fffffffffffffffff\r\n", false, false, ""},                              // size beyond 64 bits
    {"10\r\n", false, false, "", 12},                                         // a chunk past the body limit
    {"1;" + std::string(70000, 'e'), false, false, ""},                       // a size line without end
    {"3\r\nabc\r\n0\r\nX: " + std::string(70000, 't'), false, false, "abc"},  // a trailer without end
    {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcdef", true, true, "abcd"},
    {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nabcdef", false, false, "", 4},  // at once
    {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", false, false, ""},
    {"HTTP/1.1\r\n\r\nbody", false, false, ""},  // no status code
    {"HTTP/1.1 200 OK\r\nBad Field: x\r\n\r\n", false, false, ""},
};

TEST(HttpResponseParser, WholeAndBytewiseGiveTheSameResult) {
  for (const ParseCase& c : kCases) {
    const std::string input = c.input.rfind("HTTP/", 0) == 0 ? c.input : kChunkedHead + c.input;
    SCOPED_TRACE(input.substr(0, 60));
    for (bool bytewise : {false, true}) {
      std::string body;
      HttpResponseParser parser(c.maxBody, [&](const char* d, size_t n) {
        body.append(d, n);
        return true;
      });
      bool ok = true;
      if (bytewise) {
        for (char ch : input) ok = parser.Feed(&ch, 1) && ok;
      } else {
        ok = parser.Feed(input.data(), input.size());
      }
      EXPECT_EQ(ok, c.ok) << parser.Error();
      EXPECT_EQ(parser.Done(), c.done);
      EXPECT_EQ(parser.Failed(), !c.ok);
      EXPECT_EQ(body, c.body);
    }
  }
}

TEST(HttpResponseParser, CodeLengthAndTheEndOfTheConnection) {
  struct Case {
    std::string input;
    bool endOk;
    uint32_t code;
    int64_t length;  // -1 none
    const char* error;
  };
  const Case cases[] = {
      {"HTTP/1.0 200 OK\r\n\r\nall of it", true, 200, -1, ""},
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nabc", true, 404, 3, ""},
      {"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", false, 200, 9, "closed before the end of the body"},
      {kChunkedHead + "3\r\nabc\r\n", false, 200, -1, "closed before the last chunk"},
      {"HTTP/1.1 200 OK\r\nContent-", false, 200, -1, "header"},
      {"", false, 0, -1, "header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    HttpResponseParser parser(0, [](const char*, size_t) { return true; });
    ASSERT_TRUE(parser.Feed(c.input.data(), c.input.size())) << parser.Error();
    EXPECT_EQ(parser.End(), c.endOk);
    EXPECT_EQ(parser.Code(), c.code);
    EXPECT_EQ(parser.ContentLength() ? int64_t(*parser.ContentLength()) : -1, c.length);
    EXPECT_NE(parser.Error().find(c.error), std::string::npos) << parser.Error();
  }
}

TEST(HttpResponseParser, SinkRefusalStopsForGood) {
  int calls = 0;
  HttpResponseParser parser(0, [&](const char*, size_t) { return ++calls > 1; });
  const std::string input = kChunkedHead + "3\r\nabc\r\n";
  EXPECT_FALSE(parser.Feed(input.data(), input.size()));
  EXPECT_EQ(parser.Error(), "body refused");
  EXPECT_FALSE(parser.Feed("0\r\n\r\n", 5));
  EXPECT_FALSE(parser.End());
  EXPECT_EQ(calls, 1);
}

TEST(HttpUrl, ParsesHostPortAndPath) {
  struct Case {
    const char* url;
    bool ok;
    const char* host;
    uint16_t port;
    const char* path;
  };
  const Case cases[] = {
      {"http://example.com/update.txt", true, "example.com", 0, "/update.txt"},
      {"HTTP://Example.com:8080", true, "Example.com", 8080, "/"},
      {"http://10.0.0.1:81/a/b?c=d#frag", true, "10.0.0.1", 81, "/a/b?c=d"},
      {"http://host?q=1", true, "host", 0, "/?q=1"},
      {"http://[::1]:8000/x", true, "::1", 8000, "/x"},
      {"host.lan/file", true, "host.lan", 0, "/file"},
      {"https://example.com/", false, "", 0, ""},
      {"ftp://example.com/", false, "", 0, ""},
      {"http://", false, "", 0, ""},
      {"http://:80/", false, "", 0, ""},
      {"http://host:0/", false, "", 0, ""},
      {"http://host:65536/", false, "", 0, ""},
      {"http://host:8a/", false, "", 0, ""},
      {"http://user:pw@host/", false, "", 0, ""},
      {"http://host/a b", false, "", 0, ""},
      {"http://host/a\r\nX: y", false, "", 0, ""},
      {"http://[::1/", false, "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    HttpUrl u;
    ASSERT_EQ(HttpUrl::Parse(c.url, u), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(u.host, c.host);
    EXPECT_EQ(u.port, c.port);
    EXPECT_EQ(u.path, c.path);
  }
}

}  // namespace
