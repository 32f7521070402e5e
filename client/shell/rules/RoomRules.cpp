#include "client/shell/rules/RoomRules.h"

#include <climits>

namespace roomrules {

std::array<std::string, 3> RoomRow(const RoomEntry& room) {
  std::string count = std::to_string(room.onlineCount);
  if (room.maxMembers != 0) count += "/" + std::to_string(room.maxMembers);
  return {std::to_string(room.id), room.name, count};
}

std::array<std::string, 3> SlaveRow(const SlaveDizEntry& slave) {
  return {slave.address, slave.text, std::to_string(slave.number)};
}

std::optional<std::string> CheckRoom(const RoomEntry& room, int chairControl) {
  if (room.maxMembers > 0 && room.onlineCount >= room.maxMembers) return std::string(kFullText);
  if (room.locked != 0 && chairControl == 0) return std::string(kLockedText);
  return std::nullopt;
}

bool AsksPassword(std::string_view accessMode) { return accessMode == "1" || accessMode == "3"; }
bool UsesWaitingRoom(std::string_view accessMode) { return accessMode == "2" || accessMode == "3"; }

AdmissionStep OnAdmission(AdmissionCode code) {
  switch (code) {
    case AdmissionCode::Admitted:
      return {Admission::Enter, {}};
    case AdmissionCode::NeedsApproval:
      return {Admission::Wait, {}};
    case AdmissionCode::WrongPassword:
      return {Admission::Refuse, kWrongPasswordText};
    case AdmissionCode::Locked:
      return {Admission::Refuse, kLockedText};
    case AdmissionCode::Full:
      return {Admission::Refuse, kFullText};
    case AdmissionCode::OutsideDates:
      break;
  }
  return {Admission::Refuse, LoginPhase::AdmissionText(code)};
}

namespace {
std::vector<int> Choices(int last) {
  std::vector<int> out;
  for (int v = 40; v <= 90; v += 10) out.push_back(v);
  for (int v = 100; v <= last; v += 100) out.push_back(v);
  return out;
}
}  // namespace

std::vector<int> VideoBandwidthChoices() { return Choices(800); }
std::vector<int> FileBandwidthChoices() { return Choices(1000); }

std::array<std::string, 3> StopwatchFields(int seconds) {
  auto field = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  const int s = seconds < 0 ? 0 : seconds;
  return {field(s / 3600), field((s / 60) % 60), field(s % 60)};
}

int LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value);
}

}  // namespace roomrules
