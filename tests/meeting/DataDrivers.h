// Drivers of the data functions through the real programs, shared by the
// meeting tests that use them: votes (made, published, cast, ended and
// their result read), the sign-in (started, agreed to in the chat,
// exported), files (sent through the chat to chosen members, the offer's
// link taken, a folder chosen) and the video banner. Each drives the
// windows with xdotool as a user would, within a TwoHostTest.
#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "MeetingScreens.h"
#include "kernel/CZqKernel_String.h"

namespace meetingscreens {

// A file's SHA-256 in hex.
inline std::string Sha256(const std::filesystem::path& p) {
  const std::string bytes = testsupport::readFile(p);
  unsigned char md[32];
  unsigned len = 0;
  EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr);
  std::string hex;
  char b[3];
  for (unsigned i = 0; i < len; ++i) {
    std::snprintf(b, sizeof b, "%02x", md[i]);
    hex += b;
  }
  return hex;
}

// The client's log in its program folder, as UTF-8.
inline std::string ClientLogAt(const std::filesystem::path& home) {
  return CZqKernel_String::Ansi2UTF8(testsupport::readFile(home / "Tandora_log.txt"));
}

// Dark text on the dialogs' light ground; the ground of a chosen row; the
// chat's links (red, underlined).
inline const Match kInk = [](int r, int g, int b) { return r < 90 && g < 90 && b < 90; };
inline const Match kChosen = [](int r, int g, int b) { return b > 150 && r < 110 && g > 80 && g < 180; };
inline const Match kChatLink = [](int r, int g, int b) { return r > 200 && g < 70 && b < 70; };

class DataDrivers {
 public:
  using Child = meetinghosts::Child;
  using Window = testx11::Window;

  explicit DataDrivers(TwoHostTest& test) : t(test) {}

  // "投票管理", "在线投票" and "会议签到" in "数据功能", "横幅设置" in
  // "系统设置": the Down keys from the first enabled entry as the menus
  // stand today (OpenFromMenu tries those around them too).
  static constexpr int kVoteListDowns = 5, kVotingDowns = 6, kSignInDowns = 7, kBannerDowns = 2;

  // Clicks the row of a list at (x, y) once it is drawn, until it shows
  // chosen (a list redrawn by its timer chooses nothing).
  bool SelectRow(const Host& host, int x, int y, const std::string& file) {
    const Region row{x - 60, y - 8, x + 60, y + 8};
    if (t.WaitForBox(
             host, file, kInk, [](const Box& b) { return b.pixels > 20; }, 20s, row)
            .pixels <= 20)
      return false;
    return waitUntil(
        [&] {
          t.Click(host, x, y);
          return BoxOf(t.Grab(host, file), kChosen, row).pixels > 500;
        },
        20s, 300ms);
  }

  // The chairman's new vote from her vote list ("投票管理"): named, single
  // choice, `options`; saved and published. The list stays open in `list`.
  void PublishVote(const Child& client, const Host& host, const Window& main, const std::string& question,
                   const std::vector<std::string>& options, std::optional<Window>& list,
                   const std::string& who) {
    list = t.OpenFromMenu(host, main, "alt+f", kVoteListDowns, "投票管理", &client);
    ASSERT_TRUE(list) << "no vote list";
    t.Grab(host, who + "-vote-list.png");
    t.Keys(host, "Tab space");
    const auto edit = t.WaitForOwn(client, host, "投票");
    ASSERT_TRUE(edit) << "no vote dialog";
    t.Keys(host, "Tab space Tab");
    t.Type(host, question);
    t.Keys(host, "Tab space space space");
    const Place e = t.PlaceOf(host, *edit);
    for (size_t k = 0; k < options.size(); ++k) {
      const int y = e.y + 81 + 30 * static_cast<int>(k);
      // The first click chooses the cell, a second (not a double click) edits it.
      host.X("xdotool mousemove " + std::to_string(e.x + 210) + " " + std::to_string(y) +
             " click --repeat 2 --delay 700 1");
      t.Type(host, options[k]);
      t.Keys(host, "Return");
    }
    t.Grab(host, who + "-vote-edit.png");
    t.Click(host, e.x + 221, e.y + 277);
    ASSERT_TRUE(t.Acknowledge(client, host)) << "no question before saving";
    ASSERT_TRUE(waitUntil([&] { return t.hosts.WindowsOf(client, host, "投票").empty(); }, 10s, 100ms));
    ASSERT_TRUE(waitUntil([&] { return !t.Sql("SELECT msg FROM t_vote_main").empty(); }, 10s, 200ms));
    const Place l = t.PlaceOf(host, *list);
    ASSERT_TRUE(SelectRow(host, l.x + 102, l.y + 23, who + "-vote-saved.png")) << "the vote is not listed";
    t.Click(host, l.x + 307, l.y + 297);
    ASSERT_TRUE(t.Acknowledge(client, host)) << "no question before publishing";
    ASSERT_TRUE(waitUntil([&] { return t.Sql("SELECT status FROM t_vote_main") == "1\n"; }, 10s, 200ms))
        << t.Sql("SELECT * FROM t_vote_main");
    t.Grab(host, who + "-vote-published.png");
  }

  // The member's voting dialog ("正在投票列表"), opened from the menu.
  std::optional<Window> OpenVoting(const Child& client, const Host& host, const Window& main) {
    return t.OpenFromMenu(host, main, "alt+f", kVotingDowns, "正在投票列表", &client);
  }

  // In the voting dialog `w` of `client`: the vote chosen, option `option`
  // ticked, the ballot cast and its answer closed.
  void Cast(const Child& client, const Host& host, const Window& w, int option, const std::string& who) {
    host.X("xdotool windowactivate --sync " + w.id);
    const Place p = t.PlaceOf(host, w);
    ASSERT_TRUE(SelectRow(host, p.x + 100, p.y + 24, who + "-voting.png"))
        << "the vote is not listed at " << who;
    const int y = p.y + 215 + 30 * option;
    ASSERT_GT(t.WaitForBox(
                   host, who + "-voting.png", kInk, [](const Box& b) { return b.pixels > 10; }, 10s,
                   Region{p.x + 5, y - 8, p.x + 80, y + 8})
                  .pixels,
              10)
        << "no options at " << who;
    t.Click(host, p.x + 20, y);
    t.Grab(host, who + "-ticked.png");
    CastAgain(host, w);
    ASSERT_TRUE(t.WaitForOwn(client, host, "提示")) << who << "'s ballot got no answer";
    t.Grab(host, who + "-ballot.png");
    ASSERT_TRUE(t.Acknowledge(client, host));
  }
  // "投票" of the voting dialog, pressed again.
  void CastAgain(const Host& host, const Window& w) {
    const Place p = t.PlaceOf(host, w);
    host.X("xdotool windowactivate --sync " + w.id);
    t.Click(host, p.x + 300, p.y + 377);
  }

  // Closes `client`'s window `w` of `title` with ESC and waits until it has gone
  // (the sign-in's takes no ESC once its tabs were used: the window
  // manager's alt+F4 then).
  void Close(const Child& client, const Host& host, const Window& w, const std::string& title) {
    auto gone = [&] { return t.hosts.WindowsOf(client, host, title).empty(); };
    host.X("xdotool windowactivate --sync " + w.id + " key Escape");
    if (waitUntil(gone, 3s, 100ms)) return;
    host.X("xdotool windowactivate --sync " + w.id + " key alt+F4");
    ASSERT_TRUE(waitUntil(gone, 10s, 100ms)) << title << " stays open";
  }

  // The chairman ends the vote in her open vote list and closes the list.
  void EndVote(const Child& client, const Host& host, const Window& list, const std::string& who) {
    host.X("xdotool windowactivate --sync " + list.id);
    const Place l = t.PlaceOf(host, list);
    ASSERT_TRUE(SelectRow(host, l.x + 102, l.y + 23, who + "-vote-end.png"));
    t.Click(host, l.x + 307, l.y + 297);
    ASSERT_TRUE(t.Acknowledge(client, host)) << "no question before ending";
    ASSERT_TRUE(waitUntil([&] { return t.Sql("SELECT status FROM t_vote_main") == "2\n"; }, 10s, 200ms))
        << t.Sql("SELECT * FROM t_vote_main");
    Close(client, host, list, "投票管理");
  }

  // The vote's result ("查看投票") from the member's voting dialog: each
  // row a count and a share, a voter's name in the rows of `voted` only;
  // both windows closed again.
  void ReadResult(const Child& client, const Host& host, const Window& main, const std::vector<bool>& voted,
                  const std::string& who) {
    const auto voting = OpenVoting(client, host, main);
    ASSERT_TRUE(voting) << "no voting at " << who;
    const Place av = t.PlaceOf(host, *voting);
    ASSERT_TRUE(SelectRow(host, av.x + 100, av.y + 24, who + "-voting.png")) << "the vote is not listed";
    t.Click(host, av.x + 387, av.y + 377);
    const auto result = t.WaitForOwn(client, host, "查看投票");
    ASSERT_TRUE(result) << "no result";
    const Place r = t.PlaceOf(host, *result);
    // A cell's text, from the column's left edge.
    auto cell = [&](int column, int row) {
      const int x = r.x + column, y = r.y + 52 + 30 * row;
      return Region{x + 2, y - 8, x + 70, y + 8};
    };
    const int last = static_cast<int>(voted.size()) - 1;
    ASSERT_GT(t.WaitForBox(
                   host, who + "-vote-result.png", kInk, [](const Box& b) { return b.pixels > 10; }, 20s,
                   cell(11, last))
                  .pixels,
              10)
        << "the result shows no rows";
    const std::string shown = t.Grab(host, who + "-vote-result.png");
    for (int row = 0; row <= last; ++row) {
      EXPECT_GT(BoxOf(shown, kInk, cell(261, row)).pixels, 5) << "no count in row " << row;
      EXPECT_GT(BoxOf(shown, kInk, cell(361, row)).pixels, 5) << "no share in row " << row;
      const int voters = BoxOf(shown, kInk, cell(462, row)).pixels;
      if (voted[static_cast<size_t>(row)])
        EXPECT_GT(voters, 10) << "no voter in row " << row;
      else
        EXPECT_EQ(voters, 0) << "a voter in row " << row;
    }
    Close(client, host, *result, "查看投票");
    Close(client, host, *voting, "正在投票列表");
  }

  // The chairman's asked sign-in ("会议签到", "手动签到") with `text`, of one
  // minute, started; its dialog stays open in `dialog`.
  void StartSignIn(const Child& client, const Host& host, const Window& main, const std::string& text,
                   std::optional<Window>& dialog, const std::string& who) {
    dialog = t.OpenFromMenu(host, main, "alt+f", kSignInDowns, "会议签到", &client);
    ASSERT_TRUE(dialog) << "no sign-in dialog";
    const Place s = t.PlaceOf(host, *dialog);
    t.Click(host, s.x + 308, s.y + 52);
    t.Type(host, text);
    // The manner's list, closed, takes Down to its next entry: asked.
    t.Keys(host, "Tab Down");
    t.Grab(host, who + "-sign-in.png");
    PressSignInButton(host, *dialog);
  }
  // "开始签到" / "结束签到" of the open sign-in dialog.
  void PressSignInButton(const Host& host, const Window& dialog) {
    const Place s = t.PlaceOf(host, dialog);
    host.X("xdotool windowactivate --sync " + dialog.id);
    t.Click(host, s.x + 421, s.y + 339);
  }

  // The chat's links on the last line of `pane` that has any, once it
  // shows some (the answered questions above keep theirs).
  Box LastLinks(const Host& host, const std::string& file, const Region& pane, int atLeast,
                std::chrono::milliseconds timeout) {
    Box last;
    waitUntil(
        [&] {
          const std::string png = t.Grab(host, file);
          const auto bands = Bands(png, kChatLink, pane);
          if (bands.empty()) return false;
          last =
              BoxOf(png, kChatLink, Region{pane.left, bands.back().first, pane.right, bands.back().second});
          return last.pixels > atLeast;
        },
        timeout, 300ms);
    return last;
  }

  // The member agrees to the sign-in through the link in the chat pane of
  // the active main window ("同意", left of "不同意").
  void AgreeToSignIn(const Host& host, const std::string& who) {
    const Box links = LastLinks(host, who + "-sign-in-asked.png", Region{0, 860, 1919, 1030}, 40, 30s);
    ASSERT_GT(links.pixels, 40) << "no sign-in question in " << who << "'s chat";
    t.Click(host, links.left + 10, static_cast<int>(links.CentreY()));
    t.Grab(host, who + "-sign-in-agreed.png");
  }

  // The ended sign-in's history and its export to `file` through the file
  // chooser; the text of the workbook's strings in `strings`.
  void ExportSignIn(const Child& client, const Host& host, const Window& dialog,
                    const std::filesystem::path& file, std::string& strings, const std::string& who) {
    const Place s = t.PlaceOf(host, dialog);
    host.X("xdotool windowactivate --sync " + dialog.id);
    t.Click(host, s.x + 206, s.y - 7);
    t.Grab(host, who + "-sign-in-history.png");
    t.Click(host, s.x + 500, s.y + 339);
    const auto chooser = t.WaitForOwn(client, host, "导出数据");
    ASSERT_TRUE(chooser) << "no file chooser";
    t.Keys(host, "ctrl+a");
    t.Type(host, file.string());
    t.Keys(host, "Return");
    ASSERT_TRUE(t.WaitForOwn(client, host, "提示")) << "the export gave no answer";
    t.Grab(host, who + "-sign-in-exported.png");
    ASSERT_TRUE(t.Acknowledge(client, host));
    strings = testx11::Shell(
        "python3 -c \"import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).read('xl/sharedStrings.xml')"
        ".decode())\" '" +
        file.string() + "'");
  }

  // The chat pane's file button of a main window (the chat's layout over
  // the window's width, in the input line's row), from the window's size
  // as it is now.
  void ClickFileButton(const Host& host, const Window& w) {
    const Place now = t.PlaceOf(host, w);
    const int width = now.width;
    const int input = width / 5 + width / 15 + 10;
    const int inputWidth = 4 * (3 * width / 5) / 5 - 6 * width / 50 - 22;
    host.X("xdotool windowactivate --sync " + w.id);
    host.X("xdotool mousemove --window " + w.id + " " + std::to_string(input + inputWidth + 11) + " " +
           std::to_string(now.height - 36) + " click 1");
  }

  // `file` sent with the chat's file button of `main`: the file dialog, the
  // upload, the receivers dialog with its rows `rows` (from 0) ticked, the
  // question answered.
  void SendInChat(const Host& host, const Window& main, const std::filesystem::path& file,
                  const std::filesystem::path& home, const std::vector<int>& rows, const std::string& who) {
    // The window may still be settling: clicked again until the dialog shows.
    std::optional<Window> open;
    for (int attempt = 0; attempt < 4 && !open; ++attempt) {
      ClickFileButton(host, main);
      open = t.WaitForWindow(host, "打开", 8s);
    }
    t.Grab(host, who + "-file-dialog.png");
    ASSERT_TRUE(open) << "the file dialog did not open";
    host.X("xdotool sleep 0.5 type --delay 30 '" + file.string() + "'");
    host.X("xdotool key Return");
    const auto users = t.WaitForWindow(host, "选择接收文件的用户", 60s);
    t.Grab(host, who + "-uploaded.png");
    ASSERT_TRUE(users) << "the upload did not end in the receivers dialog\n" << ClientLogAt(home);
    // A click on each row, Space ticks it, Return sends.
    for (const int row : rows)
      host.X("xdotool mousemove --window " + users->id + " 120 " + std::to_string(40 + 20 * row) +
             " click 1 sleep 0.3 key space");
    t.Grab(host, who + "-receivers.png");
    host.X("xdotool key Return");
    ASSERT_TRUE(t.AnswerYes(host)) << "no question before sending";
  }

  // The tops and bottoms of the bands of lines that hold `match` within
  // `region` (a list's header and rows, from the top).
  static std::vector<std::pair<int, int>> Bands(const std::string& png, const Match& match,
                                                const Region& region) {
    std::vector<std::pair<int, int>> bands;
    const QImage image = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    bool inBand = false;
    for (int y = std::max(0, region.top); y <= std::min(image.height() - 1, region.bottom); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      bool hit = false;
      for (int x = std::max(0, region.left); x <= std::min(image.width() - 1, region.right) && !hit; ++x)
        hit = match(qRed(row[x]), qGreen(row[x]), qBlue(row[x]));
      if (hit && !inBand) bands.emplace_back(y, y);
      if (hit) bands.back().second = y;
      inBand = hit;
    }
    return bands;
  }

  // The shared files' dialog ("文件共享") from the own-media panel of the
  // active main window.
  std::optional<Window> OpenSharedFiles(const Child& client, const Host& host) {
    std::optional<Window> dialog;
    for (int attempt = 0; attempt < 3 && !dialog; ++attempt) {
      t.Click(host, 33, 283);
      dialog = t.WaitForOwn(client, host, "文件共享", 8s);
    }
    return dialog;
  }
  // A button of the shared files' dialog's first row of buttons (0 "上传",
  // 1 "下载", 2 "刷新", 3 "删除"), clicked: the rows of buttons are the
  // last two bands of text in the dialog, the buttons its quarters.
  void PressSharedFilesButton(const Host& host, const Window& dialog, int index, const std::string& who) {
    host.X("xdotool windowactivate --sync " + dialog.id);
    const Place p = t.PlaceOf(host, dialog);
    const auto bands = Bands(t.Grab(host, who + "-shared-files.png"), kInk,
                             Region{p.x + 5, p.y + p.height / 2, p.x + p.width - 5, p.y + p.height - 2});
    ASSERT_GE(bands.size(), 2u) << "no buttons in " << who << "'s shared files";
    const auto [top, bottom] = bands[bands.size() - 2];
    t.Click(host, p.x + p.width * (2 * index + 1) / 8, (top + bottom) / 2);
  }
  // `file` uploaded through the shared files' dialog of `client`: "上传",
  // the file dialog, until the client's log lists the file.
  void UploadShared(const Child& client, const Host& host, const Window& dialog,
                    const std::filesystem::path& file, const std::filesystem::path& home,
                    const std::string& who) {
    ASSERT_NO_FATAL_FAILURE(PressSharedFilesButton(host, dialog, 0, who));
    const auto open = t.WaitForOwn(client, host, "打开");
    t.Grab(host, who + "-upload-dialog.png");
    ASSERT_TRUE(open) << "no file dialog at " << who;
    host.X("xdotool sleep 0.5 type --delay 30 '" + file.string() + "'");
    host.X("xdotool key Return");
    const std::string ended = "文件上传结束: " + file.filename().string() + " ";
    ASSERT_TRUE(waitUntil([&] { return ClientLogAt(home).find(ended) != std::string::npos; }, 60s, 200ms))
        << "the upload did not end at " << who;
    EXPECT_NE(ClientLogAt(home).find(ended + "done"), std::string::npos) << ClientLogAt(home);
    t.Grab(host, who + "-uploaded.png");
  }
  // The row of `name` in the shared files' dialog of `client` (its log's
  // last list), clicked, and "下载"; with `folder`, the folder chooser
  // that no download path brings is answered with it.
  void DownloadShared(const Host& host, const Window& dialog, const std::string& name,
                      const std::filesystem::path& home, const std::filesystem::path& folder,
                      const std::string& who) {
    int row = -1;
    ASSERT_TRUE(waitUntil(
        [&] {
          const std::string log = ClientLogAt(home);
          const size_t at = log.rfind("共享文件列表:");
          if (at == std::string::npos) return false;
          const std::string line = log.substr(at, log.find('\n', at) - at);
          std::istringstream words(line.substr(std::string("共享文件列表:").size()));
          // Each row its name and its size text ("3.0M").
          std::vector<std::string> parts;
          for (std::string w; words >> w;) parts.push_back(w);
          for (size_t i = 0; i + 1 < parts.size(); i += 2)
            if (parts[i] == name) row = static_cast<int>(i / 2);
          return row >= 0;
        },
        20s, 200ms))
        << name << " is not in " << who << "'s list";
    const Place p = t.PlaceOf(host, dialog);
    const Region list{p.x + 12, p.y + 5, p.x + p.width / 3, p.y + p.height - 150};
    std::vector<std::pair<int, int>> bands;
    waitUntil(
        [&] {
          bands = Bands(t.Grab(host, who + "-shared-files.png"), kInk, list);
          return static_cast<int>(bands.size()) > row + 1;
        },
        20s, 300ms);
    ASSERT_GT(static_cast<int>(bands.size()), row + 1) << "the list shows no row " << row << " at " << who;
    const auto [top, bottom] = bands[static_cast<size_t>(row) + 1];  // the header first
    t.Click(host, p.x + p.width / 6, (top + bottom) / 2);
    ASSERT_NO_FATAL_FAILURE(PressSharedFilesButton(host, dialog, 1, who));
    if (!folder.empty()) ChooseFolder(host, folder, who);
  }

  // The chat's red links within the chat pane of the main window `w`.
  static Region ChatPane(const Window& w) { return {0, w.height - 220, w.width - 40, w.height - 50}; }

  // The member clicks the offer's link in the chat of `w`, the active main
  // window; with `folder`, the folder chooser that no download path brings
  // is answered with it.
  void TakeOffer(const Host& host, const Window& w, const std::filesystem::path& folder,
                 const std::string& who) {
    const Box link = LastLinks(host, who + "-offer.png", ChatPane(w), 30, 40s);
    ASSERT_GT(link.pixels, 30) << "no offer link in " << who << "'s chat";
    t.Click(host, static_cast<int>(link.CentreX()), link.bottom - 4);
    if (!folder.empty()) ChooseFolder(host, folder, who);
  }

  // The folder chooser ("选择一个文件夹作为保存路径") answered with `folder`.
  void ChooseFolder(const Host& host, const std::filesystem::path& folder, const std::string& who) {
    const auto chooser = t.WaitForWindow(host, "选择一个文件夹作为保存路径");
    ASSERT_TRUE(chooser) << "no folder chooser at " << who;
    t.Keys(host, "ctrl+a");
    t.Type(host, folder.string());
    // Return may first take the completion the chooser offers.
    ASSERT_TRUE(waitUntil(
        [&] {
          host.X("xdotool windowactivate --sync " + chooser->id + " key Return");
          return waitUntil(
              [&] {
                for (const Window& w : host.Windows("选择一个文件夹作为保存路径"))
                  if (w.id == chooser->id) return false;
                return true;
              },
              2s, 100ms);
        },
        10s, 1ms))
        << "the folder chooser stays at " << who;
  }

  // The video banner ("设置视频横幅"): on, with `text`, at the bottom of the
  // picture, red ("横幅颜色" cancelled gives red).
  void SetBanner(const Child& client, const Host& host, const Window& main, const std::string& text,
                 const std::string& who) {
    ASSERT_TRUE(t.OpenFromMenu(host, main, "alt+e", kBannerDowns, "设置视频横幅", &client))
        << "no banner dialog";
    t.Keys(host, "space Tab Tab Tab");
    t.Type(host, text);
    t.Keys(host, "Tab Down Tab Tab Tab space");
    const auto colours = t.WaitForOwn(client, host, "横幅颜色");
    ASSERT_TRUE(colours) << "no colour dialog";
    t.Grab(host, who + "-banner-colour.png");
    host.X("xdotool windowactivate --sync " + colours->id + " key Escape");
    ASSERT_TRUE(waitUntil([&] { return t.hosts.WindowsOf(client, host, "横幅颜色").empty(); }, 10s, 200ms))
        << "the colour dialog stays";
    ASSERT_TRUE(t.WaitForOwn(client, host, "设置视频横幅"));
    t.Grab(host, who + "-banner-dialog.png");
    t.Keys(host, "Tab Tab space");
    ASSERT_TRUE(
        waitUntil([&] { return t.hosts.WindowsOf(client, host, "设置视频横幅").empty(); }, 10s, 200ms))
        << "the dialog stays";
  }
  // The banner taken off: "是否添加横幅" cleared (`clear`: it is ticked as
  // the dialog opens), "确定".
  void TakeBannerOff(const Child& client, const Host& host, const Window& main, const std::string& who,
                     bool clear = true) {
    ASSERT_TRUE(t.OpenFromMenu(host, main, "alt+e", kBannerDowns, "设置视频横幅", &client))
        << "no banner dialog";
    // From the box through the text, the lists and the colour buttons to "确定".
    t.Keys(host, std::string(clear ? "space " : "") + "Tab Tab Tab Tab Tab Tab Tab Tab Tab");
    t.Grab(host, who + "-banner-off-dialog.png");
    t.Keys(host, "space");
    ASSERT_TRUE(
        waitUntil([&] { return t.hosts.WindowsOf(client, host, "设置视频横幅").empty(); }, 10s, 200ms))
        << "the dialog stays";
  }

 private:
  TwoHostTest& t;
};

}  // namespace meetingscreens
