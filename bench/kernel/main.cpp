// kernel_bench [items]: prints the rates of Corelay's hand-off and text
// conversion next to a plain peer of each, and their ratio.
#include <iconv.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kernel/CZqKernel_Double.h"
#include "kernel/CZqKernel_String.h"

namespace {

constexpr int kProducers = 4;

double seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Producers push `each` items apiece; one consumer takes them all.
double doubleBuffer(int each) {
  CZqKernel_Double<uint32_t, 1> d;
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&] {
      for (int i = 0; i < each; ++i) d.Push(static_cast<uint32_t>(i));
    });
  uint64_t got = 0, sum = 0;
  while (got < static_cast<uint64_t>(kProducers) * each) {
    d.Wait(1000, false);
    uint32_t* data = nullptr;
    uint32_t n = d.Swap(data);
    for (uint32_t i = 0; i < n; ++i) sum += data[i];
    got += n;
  }
  for (auto& t : producers) t.join();
  if (sum == 1) std::puts("");
  return seconds(start);
}

double lockedQueue(int each) {
  std::mutex m;
  std::condition_variable cv;
  std::deque<uint32_t> q;
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&] {
      for (int i = 0; i < each; ++i) {
        {
          std::lock_guard<std::mutex> lock(m);
          q.push_back(static_cast<uint32_t>(i));
        }
        cv.notify_one();
      }
    });
  uint64_t got = 0, sum = 0;
  while (got < static_cast<uint64_t>(kProducers) * each) {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return !q.empty(); });
    sum += q.front();
    q.pop_front();
    ++got;
  }
  for (auto& t : producers) t.join();
  if (sum == 1) std::puts("");
  return seconds(start);
}

double corelayText(const std::string& utf8, int rounds) {
  auto start = std::chrono::steady_clock::now();
  size_t bytes = 0;
  for (int i = 0; i < rounds; ++i) bytes += CZqKernel_String::UTF82Ansi(utf8).size();
  if (bytes == 1) std::puts("");
  return seconds(start);
}

double iconvPerCall(const std::string& utf8, int rounds) {
  auto start = std::chrono::steady_clock::now();
  size_t bytes = 0;
  for (int i = 0; i < rounds; ++i) {
    iconv_t cd = iconv_open("CP936", "UTF-8");
    std::string out(utf8.size() * 2, '\0');
    char* in = const_cast<char*>(utf8.data());
    char* o = out.data();
    size_t inLeft = utf8.size(), outLeft = out.size();
    iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    bytes += out.size() - outLeft;
  }
  if (bytes == 1) std::puts("");
  return seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  int each = argc > 1 ? std::atoi(argv[1]) : 1000000;
  if (each <= 0) return 2;
  double items = static_cast<double>(kProducers) * each;
  double a = doubleBuffer(each), b = lockedQueue(each);
  std::printf(
      "hand-off, %d producers: CZqKernel_Double %.1f M items/s, locked deque %.1f M items/s, ratio %.2f\n",
      kProducers, items / a / 1e6, items / b / 1e6, b / a);

  std::string utf8;
  while (utf8.size() < 1000) utf8 += "视频会议 conference 中文测试, ";
  int rounds = std::max(1000, each / 10);
  double c = corelayText(utf8, rounds), d = iconvPerCall(utf8, rounds);
  std::printf(
      "UTF-8 to GBK, %zu bytes: CZqKernel_String %.0f k/s, iconv opened per call %.0f k/s, ratio %.2f\n",
      utf8.size(), rounds / c / 1e3, rounds / d / 1e3, d / c);
  return 0;
}
