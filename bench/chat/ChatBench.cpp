// chat_bench [--lines N] [--stored A,B,...]: the time of one received chat
// line shown in the chat display and stored in the history file that
// already holds A (then B ...) lines, next to the same line appended to a
// plain file; the median of N lines each, and their ratio.
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "client/content/CTextDlg.h"
#include "client/content/rules/CChatHistory.h"
#include "client/content/rules/ChatFormat.h"
#include "client/content/rules/ChatHost.h"
#include "client/content/rules/ChatRules.h"

namespace {

struct Host : ChatHost {
  std::string OwnUserName() override { return "alice"; }
  bool SendChat(const std::string&, const std::string&, const CharFormat&) override { return true; }
  void AddToHistory(const std::string&) override {}
  void ShowSystemText(const std::string&) override {}
  void SetSystemMessagesOn(bool) override {}
  void SendFileCommand() override {}
  void OpenUrl(const std::string&) override {}
  std::optional<chat::Prompt> TakePrompt(int) override { return std::nullopt; }
  void ShowQueuedPrompt(const chat::Prompt&) override {}
  void PromptAgreed(const chat::Prompt&) override {}
};

using Clock = std::chrono::steady_clock;

double micros(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string Line(int i) {
  return chat::ChatLine("bob", std::time(nullptr),
                        "第" + std::to_string(i) + "条消息：大家好，今天的会议现在开始。\r\n");
}

std::string Read(const std::string& path) {
  std::string out;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, got);
    std::fclose(f);
  }
  return out;
}

void Write(const std::string& path, const std::string& body) {
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int lines = 50;
  std::vector<int> stored = {1000, 10000};
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--lines")) lines = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--stored")) {
      stored.clear();
      for (char* p = std::strtok(argv[i + 1], ","); p; p = std::strtok(nullptr, ","))
        stored.push_back(std::atoi(p));
    }
  }
  QApplication app(argc, argv);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("chat_bench." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  Host host;
  std::printf("%-8s %14s %14s %14s %10s %10s %10s %10s\n", "stored", "shown+stored", "stored only",
              "plain append", "ratio", "ratio", "store p99", "last write");
  std::printf("%-8s %14s %14s %14s %10s %10s %10s %10s\n", "lines", "(us)", "(us)", "(us)", "both/plain",
              "store/plain", "(us)", "(us)");
  for (int n : stored) {
    const std::string xml = (dir / ("chatMessage" + std::to_string(n) + ".xml")).string();
    const std::string plain = (dir / ("chat" + std::to_string(n) + ".txt")).string();
    std::filesystem::remove(xml);
    std::filesystem::remove(plain);
    // Fill the file in one go, as many sessions would have: one MESSAGE
    // stored through the history, its element repeated; then the history
    // of the measured session starts on that file.
    {
      CChatHistory first(xml);
      first.CreateFile();
      first.SetUser("alice");
      first.AddMessage(Line(0));
    }
    {
      std::string body = Read(xml);
      const size_t open = body.find("<MESSAGE"), close = body.find("/>", open);
      if (open == std::string::npos || close == std::string::npos) {
        std::fprintf(stderr, "no MESSAGE element in %s\n", xml.c_str());
        return 1;
      }
      size_t lineEnd = close + 2;
      while (lineEnd < body.size() && (body[lineEnd] == '\r' || body[lineEnd] == '\n')) ++lineEnd;
      const std::string element = body.substr(open, lineEnd - open);
      std::string many;
      many.reserve(element.size() * n);
      for (int i = 1; i < n; ++i) many += element;
      body.insert(open, many);
      Write(xml, body);
      Write(plain, body);
    }
    CChatHistory history(xml);
    history.SetUser("alice");
    if (history.Messages().size() != size_t(n)) {
      std::fprintf(stderr, "the filled history holds %zu lines, not %d\n", history.Messages().size(), n);
      return 1;
    }
    CTextDlg dialog(host);
    dialog.resize(400, 300);
    std::vector<double> both, stores, appends;
    for (int i = 0; i < lines; ++i) {
      const std::string line = Line(i);
      auto start = Clock::now();
      dialog.AppendToDisplay(line, chatformat::NormalFormat());
      history.AddMessage(line);
      both.push_back(micros(start));
      start = Clock::now();
      history.AddMessage(line);
      stores.push_back(micros(start));
      start = Clock::now();
      std::FILE* f = std::fopen(plain.c_str(), "ab");
      std::fwrite(line.data(), 1, line.size(), f);
      std::fclose(f);
      appends.push_back(micros(start));
    }
    const double b = median(both), s = median(stores), a = median(appends);
    std::sort(stores.begin(), stores.end());
    const double p99 = stores[stores.size() * 99 / 100];
    // The writer's last write, timed from here: what the user may lose.
    auto start = Clock::now();
    history.Flush();
    const double flush = micros(start);
    std::printf("%-8d %14.0f %14.1f %14.1f %9.1fx %10.1fx %10.0f %10.0f\n", n, b, s, a, b / a, s / a, p99,
                flush);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
