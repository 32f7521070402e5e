#include "cobro/sync/CobroFrameSync.h"

#include <algorithm>
#include <utility>

#include "cobro/sync/CobroSyncRecord.h"
#include "kernel/CZqKernel_String.h"

CobroFrameSync::CobroFrameSync(std::string senderName, uint64_t seed)
    : m_senderName(std::move(senderName)),
      m_random(seed ? static_cast<std::mt19937::result_type>(seed ^ (seed >> 32)) : std::random_device{}()) {}

int32_t CobroFrameSync::NewPageId(std::span<const int32_t> live) {
  for (;;) {
    const auto id = static_cast<int32_t>(m_random());
    if (id != 0 && std::find(live.begin(), live.end(), id) == live.end()) return id;
  }
}

std::optional<CobroFrameSync::Navigation> CobroFrameSync::Route(std::span<const uint8_t> record,
                                                                std::span<const int32_t> pagesInTabOrder,
                                                                std::string* why) {
  CobroSyncRecord parsed;
  if (!CobroSyncRecord::Parse(record, &parsed)) {
    if (why) *why = "record of " + std::to_string(record.size()) + " bytes does not parse";
    return std::nullopt;
  }
  return Route(parsed.pageId, std::move(parsed.url), pagesInTabOrder, why);
}

std::optional<CobroFrameSync::Navigation> CobroFrameSync::Route(int32_t pageId, std::string url,
                                                                std::span<const int32_t> pagesInTabOrder,
                                                                std::string* why) {
  if (!CobroUrlAllowed(url)) {
    if (why) *why = "URL of a scheme other than http or https";
    return std::nullopt;
  }
  Navigation navigation{std::nullopt, pageId, std::move(url)};
  const auto hit = std::find(pagesInTabOrder.begin(), pagesInTabOrder.end(), pageId);
  if (hit != pagesInTabOrder.end()) navigation.index = std::size_t(hit - pagesInTabOrder.begin());
  return navigation;
}

namespace cobro {

std::string TabLabel(std::string_view titleAnsi) {
  std::string label;
  if (titleAnsi.size() > 10) {
    label.assign(titleAnsi.substr(0, CZqKernel_String::AnsiFitLength(titleAnsi, 8)));
    label += "...";
  } else {
    label.assign(titleAnsi);
  }
  return label + "x";
}

int ToolbarRow(int dpi) {
  if (dpi >= 192) return 2025;
  if (dpi >= 144) return 2024;
  if (dpi < 120) return 2020;
  return 2023;
}

int ToolbarButtonSize(int row) {
  switch (row) {
    case 2025:
      return 44;
    case 2024:
      return 33;
    case 2023:
      return 28;
    default:
      return 22;
  }
}

double TextSizeFactor(int level) {
  static constexpr double kFactors[kTextSizeLevels] = {0.8, 0.9, 1.0, 1.25, 1.5};
  return kFactors[std::clamp(level, 0, kTextSizeLevels - 1)];
}

int TextSizeLevelOf(int command) {
  if (command < 32783 || command > 32787) return -1;
  return 32787 - command;
}

}  // namespace cobro
