// The recogniser inside the speech-recognition library: each packet of
// 40 ms is decoded with opus back to 16 kHz samples and fed to pocketsphinx
// with a JSGF grammar; an utterance ends where the decoder hears speech
// stop (or after kMaxUtteranceMs of speech without a pause), and its best
// hypothesis, the words of one sentence of the grammar, is the text of that
// utterance. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct OpusDecoder;
struct ps_decoder_s;
struct cmd_ln_s;

namespace asr {

class AsrRecognizer {
 public:
  // The words of one utterance, UTF-8.
  using TextHandler = std::function<void(const std::string& text)>;
  static constexpr int kMaxUtteranceMs = 20000;
  // Debian's US English model (pocketsphinx-en-us).
  static constexpr const char* kModelDir = "/usr/share/pocketsphinx/model/en-us";

  // The decoder over the model folder `modelDir` (the acoustic model in its
  // folder "en-us", the dictionary "cmudict-en-us.dict") and the grammar
  // file; null with `error` set when a file is missing or the grammar does
  // not compile (a word the dictionary lacks, a syntax error).
  static std::unique_ptr<AsrRecognizer> Open(const std::string& modelDir, const std::string& grammarFile,
                                             std::string* error);
  ~AsrRecognizer();
  AsrRecognizer(const AsrRecognizer&) = delete;
  AsrRecognizer& operator=(const AsrRecognizer&) = delete;

  // One packet (AsrPacket.h); false, and nothing fed, for a malformed one
  // or one the codec refuses. A finished utterance goes to `onText`.
  bool Feed(const uint8_t* packet, size_t length, const TextHandler& onText);
  uint64_t Dropped() const { return m_dropped; }

 private:
  struct DecoderDeleter {
    void operator()(OpusDecoder* d) const;
    void operator()(ps_decoder_s* d) const;
    void operator()(cmd_ln_s* c) const;
  };
  AsrRecognizer() = default;
  void endUtterance(const TextHandler& onText);

  std::unique_ptr<OpusDecoder, DecoderDeleter> m_opus;
  std::unique_ptr<cmd_ln_s, DecoderDeleter> m_config;
  std::unique_ptr<ps_decoder_s, DecoderDeleter> m_decoder;
  bool m_inSpeech = false;
  int m_speechSamples = 0;
  uint64_t m_dropped = 0;
};

}  // namespace asr
