#include "client/files/FileRules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/records/ProtocolRecords.h"
#include "common/util/UtilityFunctions.h"
#include "kernel/CZqKernel_String.h"

namespace files {

WireName WireNameOf(const std::string& pathUtf8) {
  WireName w;
  const size_t slash = pathUtf8.rfind('/');
  w.utf8 = slash == std::string::npos ? pathUtf8 : pathUtf8.substr(slash + 1);
  if (!IsPlainFileName(w.utf8)) return w;
  std::string gbk;
  if (!CZqKernel_String::UTF82Ansi(w.utf8.c_str(), &gbk) || gbk.empty()) {
    w.verdict = NameVerdict::NotConvertible;
    return w;
  }
  if (gbk.size() >= kNameLimit) {
    w.verdict = NameVerdict::TooLong;
    return w;
  }
  w.verdict = NameVerdict::Ok;
  w.gbk = std::move(gbk);
  return w;
}

std::string RefusalText(NameVerdict verdict) {
  switch (verdict) {
    case NameVerdict::Ok:
      return {};
    case NameVerdict::TooLong:
      return "文件名不能大于100个字符";
    case NameVerdict::NotConvertible:
      return "文件名含有无法传输的字符";
    case NameVerdict::NotPlain:
      break;
  }
  return "文件名无效";
}

size_t UploadChunkBytes(int64_t fileBandwidthKbit) {
  const int64_t bytes = std::clamp<int64_t>(fileBandwidthKbit, 0, 1'000'000) * 125;
  return static_cast<size_t>(
      std::clamp<int64_t>(bytes, static_cast<int64_t>(kMinChunkBytes), static_cast<int64_t>(kMaxChunkBytes)));
}

bool IsRecordingName(const std::string& name) {
  const size_t dot = name.rfind('.');
  return (dot == std::string::npos ? name : name.substr(dot + 1)) == "mp4";
}

std::string SizeText(uint64_t size) {
  char text[48];
  if (size > 999'999)
    std::snprintf(text, sizeof text, "%.2fMB", static_cast<double>(size) / 1'000'000.0);
  else
    std::snprintf(text, sizeof text, "%.2fKB", static_cast<double>(size) / 1000.0);
  return text;
}

std::vector<std::string> ReceiverCandidates(const std::vector<std::string>& onlineNames,
                                            const std::vector<std::string>& tableNames,
                                            const std::string& ownName, bool online, bool table) {
  std::vector<std::string> out;
  auto add = [&](const std::vector<std::string>& names) {
    for (const std::string& n : names)
      if (!n.empty() && n != ownName && std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
  };
  if (online) add(onlineNames);
  if (table) add(tableNames);
  return out;
}

ReceiverChoice ChooseReceivers(const std::vector<std::string>& ticked) {
  ReceiverChoice c;
  for (const std::string& n : ticked) {
    if (n.empty()) continue;
    std::string gbk;
    if (!CZqKernel_String::UTF82Ansi(n.c_str(), &gbk) || gbk.size() >= kReceiverNameLimit) continue;
    c.names.push_back(n);
  }
  if (c.names.empty())
    c.refusal = "未勾选任何用户";
  else if (c.names.size() > kMaxReceivers)
    c.refusal = "每次只能选30个用户";
  return c;
}

FileReceiversPacket MakeReceiversPacket(const std::string& file, const std::string& room,
                                        const std::vector<std::string>& names) {
  FileReceiversPacket p;
  p.file.operation = static_cast<uint8_t>(FileOp::Distribute);
  SetNameUtf8(p.file.fileName, file);
  SetNameUtf8(p.file.roomName, room);
  const size_t n = std::min(names.size(), kMaxReceivers);
  p.count = static_cast<int32_t>(n);
  for (size_t i = 0; i < n; ++i) SetNameUtf8(p.names[i], names[i]);
  return p;
}

std::string SentMessage(const std::string& file, const std::vector<std::string>& names) {
  std::string joined;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) joined += i + 1 == names.size() ? "和" : "、";
    joined += names[i];
  }
  return file + "文件已经发送给 " + joined;
}

std::string PartialName(const std::string& name) { return name + ".part"; }

}  // namespace files
