#include "speech/AsrRecognizer.h"

#include <opus/opus.h>
#include <pocketsphinx.h>

#include <filesystem>
#include <fstream>

#include "speech/AsrPacket.h"

namespace asr {

namespace {

// The longest packet opus may carry: 120 ms.
constexpr int kMaxFrameSamples = kRateHz * 120 / 1000;

bool Readable(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return in.good() && std::filesystem::is_regular_file(file);
}

}  // namespace

void AsrRecognizer::DecoderDeleter::operator()(OpusDecoder* d) const { opus_decoder_destroy(d); }
void AsrRecognizer::DecoderDeleter::operator()(ps_decoder_s* d) const { ps_free(d); }
void AsrRecognizer::DecoderDeleter::operator()(cmd_ln_s* c) const { cmd_ln_free_r(c); }

std::unique_ptr<AsrRecognizer> AsrRecognizer::Open(const std::string& modelDir,
                                                   const std::string& grammarFile, std::string* error) {
  const std::filesystem::path model = std::filesystem::path(modelDir) / "en-us";
  const std::filesystem::path dictionary = std::filesystem::path(modelDir) / "cmudict-en-us.dict";
  if (!Readable(model / "mdef") || !Readable(dictionary)) {
    *error = "no speech model in " + modelDir;
    return nullptr;
  }
  if (grammarFile.empty() || !Readable(grammarFile)) {
    *error = "no grammar " + grammarFile;
    return nullptr;
  }
  std::unique_ptr<AsrRecognizer> r(new AsrRecognizer);
  int status = OPUS_OK;
  r->m_opus.reset(opus_decoder_create(kRateHz, 1, &status));
  if (status != OPUS_OK || !r->m_opus) {
    *error = std::string("no opus decoder: ") + opus_strerror(status);
    return nullptr;
  }
  // The decoder's own log goes nowhere: what matters is said here.
  r->m_config.reset(cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", model.c_str(), "-dict", dictionary.c_str(),
                                "-jsgf", grammarFile.c_str(), "-logfn", "/dev/null", nullptr));
  if (!r->m_config) {
    *error = "the recogniser's settings are refused";
    return nullptr;
  }
  r->m_decoder.reset(ps_init(r->m_config.get()));
  if (!r->m_decoder) {
    *error = "the grammar " + grammarFile + " does not compile with the model's dictionary";
    return nullptr;
  }
  if (ps_start_utt(r->m_decoder.get()) < 0) {
    *error = "the recogniser does not start";
    return nullptr;
  }
  return r;
}

AsrRecognizer::~AsrRecognizer() = default;

bool AsrRecognizer::Feed(const uint8_t* packet, size_t length, const TextHandler& onText) {
  std::span<const uint8_t> opus;
  if (!ParsePacket(packet, length, &opus)) {
    ++m_dropped;
    return false;
  }
  int16_t pcm[kMaxFrameSamples];
  const int samples =
      opus_decode(m_opus.get(), opus.data(), static_cast<opus_int32>(opus.size()), pcm, kMaxFrameSamples, 0);
  if (samples <= 0) {
    ++m_dropped;
    return false;
  }
  ps_decoder_t* ps = m_decoder.get();
  if (ps_process_raw(ps, pcm, static_cast<size_t>(samples), FALSE, FALSE) < 0) {
    ++m_dropped;
    return false;
  }
  if (ps_get_in_speech(ps)) {
    m_inSpeech = true;
    m_speechSamples += samples;
    // Speech without a pause (noise the detector takes for speech) ends
    // its utterance all the same, so the decoder never grows without end.
    if (m_speechSamples >= kMaxUtteranceMs * (kRateHz / 1000)) endUtterance(onText);
  } else if (m_inSpeech) {
    endUtterance(onText);
  }
  return true;
}

void AsrRecognizer::endUtterance(const TextHandler& onText) {
  ps_decoder_t* ps = m_decoder.get();
  m_inSpeech = false;
  m_speechSamples = 0;
  if (ps_end_utt(ps) == 0) {
    int32 score = 0;
    const char* hypothesis = ps_get_hyp(ps, &score);
    if (hypothesis && *hypothesis && onText) onText(hypothesis);
  }
  ps_start_utt(ps);
}

}  // namespace asr
