// The HTTP client's parsers on their own: chunked bodies fed whole and byte
// by byte, and the addresses the client takes.
#include <gtest/gtest.h>

#include "transport/http/HttpChunkDecoder.h"
#include "transport/http/HttpUrl.h"

namespace {

struct ChunkCase {
  std::string input;
  bool ok;
  bool done;
  std::string body;
};

const ChunkCase kChunks[] = {
    {"0\r\n\r\n", true, true, ""},
    {"3\r\nabc\r\n0\r\n\r\n", true, true, "abc"},
    {"A\r\n0123456789\r\n1;name=value\r\nx\r\n0\r\nTrailer: y\r\n\r\n", true, true, "0123456789x"},
    {"a\n0123456789\n0\n\n", true, true, "0123456789"},  // bare line feeds
    {"3 \r\nabc\r\n0\r\n\r\n", true, true, "abc"},
    {"3\r\nabc\r\n0\r\n\r\nafter the end", true, true, "abc"},
    {"3\r\nab", true, false, "ab"},  // more to come
    {"3\r\nabc\r\n", true, false, "abc"},
    {"", true, false, ""},
    {"x\r\n", false, false, ""},
    {"\r\n", false, false, ""},
    {"3\r\nabcd\r\n", false, false, "abc"},  // no line end after the chunk
    {"3\rabc", false, false, ""},
    {"fffffffffffffffff\r\n", false, false, ""},  // size beyond 64 bits
    {"10000000001\r\n", false, false, ""},        // size beyond the limit
    {"1;" + std::string(9000, 'e') + "\r\n", false, false, ""},
};

TEST(HttpChunkDecoder, WholeAndBytewiseGiveTheSameResult) {
  for (const ChunkCase& c : kChunks) {
    SCOPED_TRACE(c.input.substr(0, 40));
    for (bool bytewise : {false, true}) {
      HttpChunkDecoder decoder;
      std::string body;
      const auto sink = [&](const char* d, size_t n) {
        body.append(d, n);
        return true;
      };
      bool ok = true;
      if (bytewise) {
        for (char ch : c.input) ok = decoder.Feed(&ch, 1, sink) && ok;
      } else {
        ok = decoder.Feed(c.input.data(), c.input.size(), sink);
      }
      EXPECT_EQ(ok, c.ok);
      EXPECT_EQ(decoder.Done(), c.done);
      EXPECT_EQ(decoder.Failed(), !c.ok);
      EXPECT_EQ(body, c.body);
    }
  }
}

TEST(HttpChunkDecoder, SinkRefusalStopsForGood) {
  HttpChunkDecoder decoder;
  const std::string input = "3\r\nabc\r\n";
  EXPECT_FALSE(decoder.Feed(input.data(), input.size(), [](const char*, size_t) { return false; }));
  EXPECT_TRUE(decoder.Failed());
  EXPECT_FALSE(decoder.Feed("0\r\n\r\n", 5, [](const char*, size_t) { return true; }));
  decoder.Reset();
  EXPECT_TRUE(decoder.Feed("0\r\n\r\n", 5, [](const char*, size_t) { return true; }));
  EXPECT_TRUE(decoder.Done());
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
