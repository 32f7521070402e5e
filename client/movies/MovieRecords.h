// The movie records of kind 75 this client sends on its file connection,
// each built once here: the viewer's leave (2), the sender's audio (3) and
// video (4) data, the start (5), the viewer's join (6), the stop (8) and
// the invitation of a newcomer (9). The stream reply (7) is the
// dispatcher's. Names are UTF-8 and go out in code page 936, at most 30
// bytes, without their terminating zero.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace movies {

std::vector<uint8_t> MovieLeave(const std::string& own, const std::string& sender);
std::vector<uint8_t> MovieAudioData(const std::string& own, std::span<const uint8_t> packet,
                                    int32_t streamValue, uint8_t streamByte);
std::vector<uint8_t> MovieVideoData(const std::string& own, std::span<const uint8_t> packet, int32_t sequence,
                                    bool keyFrame);
std::vector<uint8_t> MovieStarted(const std::string& own, bool mp3, int room);
std::vector<uint8_t> MovieJoin(const std::string& own, bool mp3, const std::string& sender);
std::vector<uint8_t> MovieStopped(const std::string& own);
std::vector<uint8_t> MovieInvite(const std::string& own, bool mp3, int room, const std::string& newcomer);

}  // namespace movies
