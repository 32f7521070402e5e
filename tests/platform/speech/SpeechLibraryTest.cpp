// The speech-recognition library libASR.so on its own, loaded as the client
// loads it: sentences of its grammar, spoken by espeak-ng and encoded into
// its 40 ms packets at build time, come back one text per sentence; bad
// packets are dropped without harm to the speech around them; a start
// without its grammar, with a grammar the model cannot take, or with an
// empty credential fails and says why.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "speech/Asr.h"
#include "speech/AsrPacket.h"
#include "speech/AsrRecognizer.h"
#include "support/BuildPath.h"
#include "support/TestSupport.h"
#include "sys/PluginLibrary.h"

namespace fs = std::filesystem;

namespace {

using Packets = std::vector<std::vector<uint8_t>>;

// The fixture's packets of sentence `index`, each stored behind its length.
Packets ReadPackets(int index) {
  const std::string bytes =
      testsupport::readFile(fs::path(SPEECH_FIXTURE_DIR) / (std::to_string(index) + ".asr"));
  Packets out;
  for (size_t at = 0; at + 2 <= bytes.size();) {
    const size_t n = size_t(uint8_t(bytes[at])) | size_t(uint8_t(bytes[at + 1])) << 8;
    if (at + 2 + n > bytes.size()) break;
    out.emplace_back(bytes.begin() + std::ptrdiff_t(at + 2), bytes.begin() + std::ptrdiff_t(at + 2 + n));
    at += 2 + n;
  }
  return out;
}

std::vector<std::string> Sentences() {
  std::ifstream in(fs::path(SPEECH_FIXTURE_DIR) / "sentences.txt");
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// What the library posted.
struct Heard {
  std::mutex lock;
  std::vector<std::string> texts;
  AsrSink sink{this, &Heard::Post};
  static void Post(void* self, const char* text) {
    auto* heard = static_cast<Heard*>(self);
    std::lock_guard guard(heard->lock);
    heard->texts.push_back(text);
  }
};

class SpeechLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(
        library.Load(ASR_LIBRARY_PATH, {"Dll_ASR_start", "Dll_ASR_data", "Dll_ASR_Close", "Dll_ASR_error"}))
        << library.Error();
  }
  void TearDown() override {
    ::unsetenv("TANDORA_ASR_GRAMMAR");
    Close();
  }

  int Start(const AsrSink* sink, const char* appid = "app", const char* id = "id", const char* key = "key") {
    return library.Get<Dll_ASR_start_fn>("Dll_ASR_start")(const_cast<AsrSink*>(sink), appid, id, key);
  }
  void Data(const std::vector<uint8_t>& packet) {
    library.Get<Dll_ASR_data_fn>("Dll_ASR_data")(reinterpret_cast<const char*>(packet.data()),
                                                 static_cast<int>(packet.size()));
  }
  void Close() { library.Get<Dll_ASR_Close_fn>("Dll_ASR_Close")(); }
  std::string Error() { return library.Get<const char* (*)()>("Dll_ASR_error")(); }

  static sys::PluginLibrary library;
};

sys::PluginLibrary SpeechLibrary::library;

TEST_F(SpeechLibrary, EachSpokenSentenceComesBackAsItsText) {
  const std::vector<std::string> sentences = Sentences();
  ASSERT_EQ(sentences.size(), 6u);
  Heard heard;
  ASSERT_EQ(Start(&heard.sink), 1) << Error();
  // One recognition hears them all, one after the other: each pause ends
  // an utterance.
  for (size_t i = 0; i < sentences.size(); ++i) {
    const Packets packets = ReadPackets(static_cast<int>(i));
    ASSERT_GT(packets.size(), 25u) << sentences[i];
    for (const auto& p : packets) Data(p);
  }
  Close();
  EXPECT_EQ(heard.texts, sentences);
}

TEST_F(SpeechLibrary, BadPacketsAreDroppedAndTheSpeechAroundThemStillHeard) {
  const Packets packets = ReadPackets(1);
  ASSERT_FALSE(packets.empty());
  const std::vector<uint8_t>& good = packets[packets.size() / 2];
  const auto withLength = [](size_t l, size_t payload) {
    std::vector<uint8_t> p = {'o', 'p', 'u', 's', uint8_t(l & 0xFF), uint8_t(l >> 8)};
    p.resize(6 + payload, 0x55);
    return p;
  };
  std::vector<uint8_t> trailing = good, magic = good;
  trailing.push_back(0);
  magic[3] = 'x';
  const struct {
    const char* name;
    std::vector<uint8_t> packet;
  } bad[] = {
      {"empty", {}},
      {"shorter than the header", {'o', 'p', 'u', 's', 1}},
      {"no opus packet", withLength(0, 0)},
      {"L beyond the length", withLength(good.size() - 6 + 1, good.size() - 6)},
      {"L over 4000", withLength(4001, 4001)},
      {"bytes after the packet", trailing},
      {"another magic", magic},
  };
  std::span<const uint8_t> opus;
  ASSERT_TRUE(asr::ParsePacket(good.data(), good.size(), &opus));
  EXPECT_EQ(opus.size() + 6, good.size());
  std::string error;
  auto recognizer =
      asr::AsrRecognizer::Open(asr::AsrRecognizer::kModelDir,
                               (fs::path(ASR_LIBRARY_PATH).parent_path() / "ASR.gram").string(), &error);
  ASSERT_TRUE(recognizer) << error;
  for (const auto& c : bad) {
    EXPECT_FALSE(asr::ParsePacket(c.packet.data(), c.packet.size(), &opus)) << c.name;
    EXPECT_FALSE(recognizer->Feed(c.packet.data(), c.packet.size(), {})) << c.name;
  }
  EXPECT_EQ(recognizer->Dropped(), std::size(bad));

  // Through the library, between the packets of a sentence.
  Heard heard;
  ASSERT_EQ(Start(&heard.sink), 1) << Error();
  library.Get<Dll_ASR_data_fn>("Dll_ASR_data")(nullptr, 10);
  library.Get<Dll_ASR_data_fn>("Dll_ASR_data")(reinterpret_cast<const char*>(good.data()), -1);
  for (size_t i = 0; i < packets.size(); ++i) {
    Data(packets[i]);
    if (i % 5 == 0) Data(bad[i / 5 % std::size(bad)].packet);
  }
  Close();
  EXPECT_EQ(heard.texts, std::vector<std::string>{Sentences()[1]});
  // Nothing reaches a closed library.
  for (const auto& p : packets) Data(p);
  EXPECT_EQ(heard.texts.size(), 1u);
}

TEST_F(SpeechLibrary, AStartWithoutItsGrammarOrWithAnEmptyCredentialFails) {
  testsupport::TempDir dir;
  // "whiteboard" is not in the model's dictionary.
  testsupport::writeFile(dir / "unknown.gram",
                         "#JSGF V1.0;\ngrammar g;\npublic <s> = open the whiteboard | good morning;\n");
  testsupport::writeFile(dir / "broken.gram", "#JSGF V1.0;\ngrammar g;\npublic <s> = good morning\n");
  Heard heard;
  const struct {
    const char* name;
    std::string grammar;  // "" the library's own
    const AsrSink* sink;
    const char *appid, *id, *key;
    int started;
    const char* why;
  } cases[] = {
      {"no grammar", (dir / "none.gram").string(), &heard.sink, "a", "b", "c", 0, "no grammar"},
      {"a word the model lacks", (dir / "unknown.gram").string(), &heard.sink, "a", "b", "c", 0,
       "does not compile"},
      {"a grammar that does not parse", (dir / "broken.gram").string(), &heard.sink, "a", "b", "c", 0,
       "does not compile"},
      {"an empty credential", "", &heard.sink, "a", "", "c", 0, "credential"},
      {"a missing credential", "", &heard.sink, "a", nullptr, "c", 0, "credential"},
      {"no sink", "", nullptr, "a", "b", "c", 0, "sink"},
      {"the service's credentials", "", &heard.sink, "a", "b", "c", 1, ""},
      {"none: the local start", "", &heard.sink, nullptr, nullptr, nullptr, 1, ""},
  };
  for (const auto& c : cases) {
    if (c.grammar.empty())
      ::unsetenv("TANDORA_ASR_GRAMMAR");
    else
      ::setenv("TANDORA_ASR_GRAMMAR", c.grammar.c_str(), 1);
    EXPECT_EQ(Start(c.sink, c.appid, c.id, c.key), c.started) << c.name;
    EXPECT_NE(Error().find(c.why), std::string::npos) << c.name << ": " << Error();
    Close();
  }
}

}  // namespace
