// A client core whose records go to its dispatcher, connected to scripted
// DIZ ports, with media and content sinks that keep every call as a line;
// records are fed to the dispatcher on the window thread and what the core
// sends in reply is collected at the ports.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "client/core/CoreHarness.h"
#include "client/core/MeetingContent.h"
#include "client/core/MeetingDispatcher.h"
#include "client/core/MeetingMedia.h"
#include "common/xmldocs/CConfContentDoc.h"

namespace coretest {

// Every media and content call as a line: "decode SLOT SIZE", "screen SIZE",
// "ptz C P41 P40", "camera ON", "record SLOT", "input EVENT", "page SIZE picture|page",
// "clear page", "whiteboard SIZE", "cobrowse SIZE", "whole SIZE",
// "scroll H V", "room settings NAME", "note TEXT", "settings requested V
// NAME", "settings reply V NAME", "settings apply V", "signer NAME", "arrived
// NAME", "peer answer ACCEPTED", "movie ...".
class MeetingSinks : public MeetingMedia, public MeetingContent {
 public:
  Lines lines;
  std::vector<uint8_t> whiteboard;  // what the whole-whiteboard request finds

  VideoPacketFate DecodeVideo(int slot, std::span<const uint8_t> payload, uint8_t, int32_t, bool) override {
    lines.Add("decode " + std::to_string(slot) + " " + std::to_string(payload.size()));
    return VideoPacketFate::Queued;
  }
  void PushScreenPacket(std::span<const uint8_t> payload, uint8_t, int32_t, uint8_t) override {
    lines.Add("screen " + std::to_string(payload.size()));
  }
  void MovieNotice(const std::string& movie, bool show) override {
    lines.Add("movie notice " + movie + " " + std::to_string(show));
  }
  void ExecutePtzCommand(uint8_t c, uint8_t p41, uint8_t p40) override {
    lines.Add("ptz " + std::to_string(c) + " " + std::to_string(p41) + " " + std::to_string(p40));
  }
  void SwitchOwnCamera(bool on) override { lines.Add("camera " + std::to_string(on)); }
  bool ToggleRemoteRecording(int slot) override {
    lines.Add("record " + std::to_string(slot));
    return true;
  }
  void InjectRemoteInput(const std::string& event) override { lines.Add("input " + event); }
  void EndRemoteControl() override { lines.Add("control ended"); }
  void SetScreenSending(bool on) override { lines.Add("sending " + std::to_string(on)); }
  void AnnounceMovie(const std::string& newcomer) override { lines.Add("movie to " + newcomer); }

  void WhiteboardMessage(std::span<const uint8_t> r) override {
    lines.Add("whiteboard " + std::to_string(r.size()));
  }
  void CoBrowsingMessage(std::span<const uint8_t> r) override {
    lines.Add("cobrowse " + std::to_string(r.size()));
  }
  std::vector<uint8_t> WhiteboardContent() override { return whiteboard; }
  void SetWhiteboardContent(std::span<const uint8_t> c) override {
    lines.Add("whole " + std::to_string(c.size()));
  }
  void SetWhiteboardScroll(int32_t h, int32_t v) override {
    lines.Add("scroll " + std::to_string(h) + " " + std::to_string(v));
  }
  void SendScrollPosition() override { lines.Add("send scroll"); }
  void ShowPageImage(std::span<const uint8_t> image, bool picture) override {
    lines.Add("page " + std::to_string(image.size()) + (picture ? " picture" : " page"));
    pages.push_back({image.begin(), image.end()});
  }
  void ClearPage() override { lines.Add("clear page"); }
  void ShowRoomSettings(const ConfContentFields& f) override { lines.Add("room settings " + f.roomName); }
  void ShowNote(const std::string& content) override { lines.Add("note " + content); }
  void RemoteSettingsRequested(bool video, const std::string& chairman) override {
    lines.Add("settings requested " + std::to_string(video) + " " + chairman);
  }
  void RemoteSettingsReply(bool video, const std::string& member, std::string_view) override {
    lines.Add("settings reply " + std::to_string(video) + " " + member);
  }
  void ApplyRemoteSettings(bool video, std::string_view) override {
    lines.Add("settings apply " + std::to_string(video));
  }
  void AddSigner(const std::string& name) override { lines.Add("signer " + name); }
  void MemberArrived(const std::string& name) override { lines.Add("arrived " + name); }
  void PeerOfferAnswered(bool accepted) override { lines.Add("peer answer " + std::to_string(accepted)); }

  std::vector<std::vector<uint8_t>> pages;
};

// The scripted ports a reply is looked for at.
enum class Port { Control, Audio, Video, Screen };

class MeetingFixture : public ::testing::Test {
 public:
  static constexpr uint8_t kRoom = 3;
  static constexpr char kOwn[] = "me";

  void SetUp() override;

  MeetingState& State() { return h.core().State(); }
  MeetingDispatcher& Dispatcher() { return h.core().Dispatcher(); }
  // One control record to the dispatcher, on the window thread.
  void Feed(const Blob& record);
  // One message to the file handler on the window thread (as the screen
  // connection's arrive) or, for the file and peer connections, on this one.
  void FeedFile(const Blob& message, FileChannel from = FileChannel::Screen);
  // Runs `task` on the window thread.
  void OnWindow(const std::function<void()>& task) { h.OnWindow(task); }
  // What the core sent on the port since the last look (a marker record
  // sent after them ends the collection).
  std::vector<Blob> Sent(Port port);
  // A member with its state bytes (role, audio, video, documents, screen,
  // camera, microphone, announced).
  void AddMember(const std::string& name, std::array<uint8_t, 8> state = {});
  // This client holds the chairman role (its own entry marked).
  void BeChairman();

  ScriptedPorts diz;
  CoreHarness h{true};
  MeetingSinks sinks;
};

// A control record of `type` for the own room; `fill` sets its fields.
Blob Ctl(ControlType type, const std::function<void(ControlPacket&)>& fill = {});
// A 332-byte record with its text (types 104 to 108).
Blob Text(ControlType type, const std::string& text);
// A 76-byte head with an XML document (or any text) and its zero.
Blob WithXml(ControlType type, uint8_t p43, const std::string& xml, uint8_t p41 = 0);
// A name field of a record as UTF-8, an int32 of it.
std::string Name(const Blob& r, size_t offset);
int32_t I32(const Blob& r, size_t offset);

}  // namespace coretest
