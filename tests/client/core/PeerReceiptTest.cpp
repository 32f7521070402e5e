// The receiving side of a peer-to-peer file, on a real folder: only the
// offered name, no more bytes than the head announced, never in place of a
// file that is there, nothing left behind by a peer that broke the rules,
// and what arrived of a transfer cut short kept as "name.part", never under
// the name.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

#include "client/core/PeerReceipt.h"
#include "common/records/ControlTypes.h"
#include "common/records/ProtocolRecords.h"
#include "kernel/CZqKernel_String.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;
using Step = PeerReceipt::Step;

struct Piece {
  std::string name;
  uint8_t state;  // 0 head, 1 chunk
  int64_t size;   // the head's length (every record carries it)
  std::string data;
  FileOp op = FileOp::P2pData;
};

Step Feed(PeerReceipt& r, const Piece& p) {
  FilePacket f(p.op);
  SetNameUtf8(f.fileName, p.name);
  f.state = p.state;
  f.fileSize = static_cast<uint64_t>(p.size);
  return r.Take(f, {reinterpret_cast<const uint8_t*>(p.data.data()), p.data.size()});
}

// What the folder holds, by name (symbolic links as "-> target").
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    out[name] = e.is_symlink() ? "-> " + fs::read_symlink(e.path()).string() : readFile(e.path());
  }
  return out;
}

struct Case {
  const char* what;
  std::map<std::string, std::string> before;  // files the folder holds ("-> x": a link to x)
  std::vector<Piece> pieces;
  Step last;     // the step of the last piece
  bool destroy;  // the transfer ends (connection closed) after the pieces
  std::map<std::string, std::string> after;
};

const std::string kOffer = "报告.doc";

const Case kCases[] = {
    {"whole file in two chunks",
     {},
     {{kOffer, 0, 4, ""}, {kOffer, 1, 4, "ab"}, {kOffer, 1, 4, "cd"}},
     Step::Done,
     true,
     {{kOffer, "abcd"}}},
    {"empty file: the head alone", {}, {{kOffer, 0, 0, ""}}, Step::Done, true, {{kOffer, ""}}},
    {"a file of that name is kept",
     {{kOffer, "mine"}},
     {{kOffer, 0, 3, ""}, {kOffer, 1, 3, "new"}},
     Step::Done,
     true,
     {{kOffer, "mine"}, {"报告 (1).doc", "new"}}},
    {"the next free name",
     {{kOffer, "mine"}, {"报告 (1).doc", "one"}},
     {{kOffer, 0, 1, ""}, {kOffer, 1, 1, "z"}},
     Step::Done,
     true,
     {{kOffer, "mine"}, {"报告 (1).doc", "one"}, {"报告 (2).doc", "z"}}},
    {"a dangling link of that name is not written through",
     {{kOffer, "-> /nonexistent/target"}},
     {{kOffer, 0, 1, ""}, {kOffer, 1, 1, "z"}},
     Step::Done,
     true,
     {{kOffer, "-> /nonexistent/target"}, {"报告 (1).doc", "z"}}},
    {"another name in the head", {}, {{"evil.sh", 0, 1, ""}}, Step::Cut, true, {}},
    {"another name after the offered one",
     {},
     {{kOffer, 0, 4, ""}, {kOffer, 1, 4, "ab"}, {"evil.sh", 1, 4, "cd"}},
     Step::Cut,
     true,
     {}},
    {"more bytes than the head announced",
     {},
     {{kOffer, 0, 2, ""}, {kOffer, 1, 2, "abc"}},
     Step::Cut,
     true,
     {}},
    {"data before the head", {}, {{kOffer, 1, 2, "ab"}}, Step::Cut, true, {}},
    {"a second head",
     {},
     {{kOffer, 0, 4, ""}, {kOffer, 1, 4, "ab"}, {kOffer, 0, 4, ""}},
     Step::Cut,
     true,
     {}},
    {"a head with data", {}, {{kOffer, 0, 2, "ab"}}, Step::Cut, true, {}},
    {"a negative length", {}, {{kOffer, 0, -1, ""}}, Step::Cut, true, {}},
    {"another operation", {}, {{kOffer, 0, 2, "", FileOp::UploadChunk}}, Step::Cut, true, {}},
    {"a bad state", {}, {{kOffer, 0, 2, ""}, {kOffer, 7, 2, "ab"}}, Step::Cut, true, {}},
    {"data after the complete file: the file stays",
     {},
     {{kOffer, 0, 2, ""}, {kOffer, 1, 2, "ab"}, {kOffer, 1, 2, "cd"}},
     Step::Cut,
     true,
     {{kOffer, "ab"}}},
    {"a transfer cut short keeps what arrived as .part",
     {{"other.txt", "x"}},
     {{kOffer, 0, 4, ""}, {kOffer, 1, 4, "ab"}},
     Step::More,
     true,
     {{"other.txt", "x"}, {kOffer + ".part", "ab"}}},
    {"an earlier partial file stays",
     {{kOffer + ".part", "old"}},
     {{kOffer, 0, 1, ""}, {kOffer, 1, 1, "z"}},
     Step::Done,
     true,
     {{kOffer + ".part", "old"}, {kOffer, "z"}}},
};

TEST(HardeningPeerReceipt, OnlyTheOfferedFileWholeAndNeverInPlaceOfAnother) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const auto& [name, content] : c.before) {
      if (content.rfind("-> ", 0) == 0)
        fs::create_symlink(content.substr(3), dir / name);
      else
        writeFile(dir / name, content);
    }
    {
      PeerReceipt receipt(dir.path().string(), CZqKernel_String::UTF82Ansi(kOffer));
      Step step = Step::More;
      for (const Piece& p : c.pieces) step = Feed(receipt, p);
      EXPECT_EQ(step, c.last);
      if (c.last == Step::Cut) {
        EXPECT_FALSE(receipt.Why().empty());
      }
      if (c.last == Step::Done) {
        EXPECT_EQ(fs::path(receipt.SavedPath()).parent_path(), dir.path());
        EXPECT_EQ(Contents(dir.path()), c.after) << "complete before the connection ends";
      }
    }
    EXPECT_EQ(Contents(dir.path()), c.after);
  }
}

TEST(HardeningPeerReceipt, OfferedNamesThatLeaveTheFolderAreRefusedAtTheHead) {
  TempDir dir;
  fs::create_directories(dir / "sub");
  for (const char* name : {"../x", "sub/x", ".hidden", "", "a\\b"}) {
    SCOPED_TRACE(name);
    PeerReceipt receipt((dir / "sub").string(), name);
    EXPECT_EQ(Feed(receipt, {name, 0, 1, ""}), Step::Cut);
  }
  // No folder chosen: nothing is written anywhere.
  PeerReceipt nowhere("", "a.txt");
  EXPECT_EQ(Feed(nowhere, {"a.txt", 0, 1, ""}), Step::Cut);
  EXPECT_TRUE(fs::is_empty(dir / "sub"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(HardeningPeerReceipt, NumberedNames) {
  struct Row {
    const char* name;
    int n;
    const char* expected;
  };
  for (const Row r : {Row{"a.txt", 0, "a.txt"}, Row{"a.txt", 1, "a (1).txt"}, Row{"a", 2, "a (2)"},
                      Row{"a.b.c", 3, "a.b (3).c"}, Row{"报告.doc", 1, "报告 (1).doc"}})
    EXPECT_EQ(PeerReceipt::NumberedName(r.name, r.n), r.expected) << r.name;
}

}  // namespace
