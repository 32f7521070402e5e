// The exports of libASR.so (Asr.h): one recognition at a time, process-wide,
// under one lock, so a close never overlaps a packet and no text is posted
// after the close.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "kernel/CZqKernel_String.h"
#include "speech/Asr.h"
#include "speech/AsrRecognizer.h"
#include "sys/Mutex.h"

#define ASR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char* kGrammarFile = "ASR.gram";

sys::Mutex g_lock;
std::unique_ptr<asr::AsrRecognizer> g_recognizer GUARDED_BY(g_lock);
const AsrSink* g_sink GUARDED_BY(g_lock) = nullptr;
std::string g_error GUARDED_BY(g_lock);

// The grammar: $TANDORA_ASR_GRAMMAR, else ASR.gram beside this library.
std::string GrammarFile() {
  if (const char* file = std::getenv("TANDORA_ASR_GRAMMAR"); file && *file) return file;
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&Dll_ASR_start), &info) || !info.dli_fname) return {};
  return (std::filesystem::path(info.dli_fname).parent_path() / kGrammarFile).string();
}

bool Given(const char* credential) { return credential && *credential; }

void Post(const std::string& utf8) REQUIRES(g_lock) {
  const std::string text = CZqKernel_String::UTF82AnsiLossy(utf8);
  g_sink->post(g_sink->context, text.c_str());
}

}  // namespace

ASR_EXPORT int Dll_ASR_start(void* window, const char* appid, const char* secretId, const char* secretKey) {
  sys::MutexLock lock(g_lock);
  g_recognizer.reset();
  g_sink = nullptr;
  const auto* sink = static_cast<const AsrSink*>(window);
  const bool local = !appid && !secretId && !secretKey;
  if (!sink || !sink->post) {
    g_error = "no sink for the text";
  } else if (!local && !(Given(appid) && Given(secretId) && Given(secretKey))) {
    g_error = "a credential is empty";
  } else {
    g_error.clear();
    g_recognizer = asr::AsrRecognizer::Open(asr::AsrRecognizer::kModelDir, GrammarFile(), &g_error);
  }
  if (!g_recognizer) {
    std::fprintf(stderr, "[ASR] cannot start: %s\n", g_error.c_str());
    return 0;
  }
  g_sink = sink;
  return 1;
}

ASR_EXPORT void Dll_ASR_data(const char* packet, int length) {
  if (!packet || length <= 0) return;
  sys::MutexLock lock(g_lock);
  if (!g_recognizer) return;
  g_recognizer->Feed(reinterpret_cast<const uint8_t*>(packet), static_cast<size_t>(length),
                     [](const std::string& text) NO_THREAD_SAFETY_ANALYSIS { Post(text); });
}

ASR_EXPORT void Dll_ASR_Close(void) {
  sys::MutexLock lock(g_lock);
  g_recognizer.reset();
  g_sink = nullptr;
}

// Why the last start failed ("" after a good one); valid until the next start.
ASR_EXPORT const char* Dll_ASR_error(void) {
  sys::MutexLock lock(g_lock);
  return g_error.c_str();
}
