// The frame's side of sharing navigations: the host's name for its records,
// page ids for the pages the local user makes, and where a received record
// goes among the frame's pages. Also the frame's small fixed tables (tab
// labels, toolbar rows by resolution, text sizes), so that they are tested
// without a browser.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CobroFrameSync {
 public:
  // `seed` 0 takes one from the system.
  explicit CobroFrameSync(std::string senderName = {}, uint64_t seed = 0);

  const std::string& SenderName() const { return m_senderName; }

  // A random non-zero id that none of `live` carries: ids of two members'
  // pages then meet only by a chance of one in four thousand million.
  int32_t NewPageId(std::span<const int32_t> live);

  // Where a received record goes: `index` is the first of the frame's pages
  // (ids in tab order) that carries its id, or none, and then a new page with
  // that id is made and selected.
  struct Navigation {
    std::optional<std::size_t> index;
    int32_t pageId = 0;
    std::string url;
  };
  // Nothing for a record that does not parse or names a URL other members
  // may not open; `why` then says which.
  static std::optional<Navigation> Route(std::span<const uint8_t> record,
                                         std::span<const int32_t> pagesInTabOrder,
                                         std::string* why = nullptr);
  // The same for a record already read.
  static std::optional<Navigation> Route(int32_t pageId, std::string url,
                                         std::span<const int32_t> pagesInTabOrder,
                                         std::string* why = nullptr);

 private:
  std::string m_senderName;
  std::mt19937 m_random;
};

namespace cobro {

// The text of a page's tab from its title in code page 936: titles over 10
// bytes keep their first 8 bytes (fewer when a character would be cut in
// two) and "..."; every text ends with the close mark "x".
std::string TabLabel(std::string_view titleAnsi);

// The toolbar row for the screen's vertical resolution in dots per inch.
int ToolbarRow(int dpi);
// Its button size in pixels (22, 28, 33 or 44).
int ToolbarButtonSize(int row);

// Text sizes: level 0 (smallest) to 4 (largest), set by the commands
// 32787 ("最小") down to 32783 ("最大").
constexpr int kTextSizeLevels = 5;
double TextSizeFactor(int level);
// The level a text-size command sets; -1 for another command.
int TextSizeLevelOf(int command);

}  // namespace cobro
