// The screen sharer and the tile coder joined to the conference core:
// kind-73 records on the screen link with waiting (counted in the screen
// statistics), the own name from the meeting state, the tile records
// through SendScreenTileData. What needs the window (the re-open on 1336,
// system messages) the glue hands in as calls that post and never block.
#pragma once

#include <functional>
#include <string>

#include "client/screen/CScreenTileCoder.h"
#include "client/screen/ScreenCaptureHost.h"

class ConferenceCore;

class CoreScreenLink final : public ScreenCaptureHost, public ScreenTileSink {
 public:
  // `postReopen`: posts 1336 to the window thread, whose handler calls the
  // sharer's Reopen. `postSystemMessage`: posts a chat-view system message.
  CoreScreenLink(ConferenceCore& core, std::function<void()> postReopen,
                 std::function<void(const std::string&)> postSystemMessage);

  // ScreenCaptureHost
  bool SendScreenRecord(std::span<const uint8_t> record) override;
  void PostReopen() override;
  void PostSystemMessage(const std::string& text) override;
  std::string OwnName() override;

  // ScreenTileSink
  bool ScreenConnected() override;
  bool SendTile(std::span<const uint8_t, 81> header, bool lastTile, uint8_t argument,
                std::span<const uint8_t> coded) override;

 private:
  ConferenceCore& m_core;
  std::function<void()> m_postReopen;
  std::function<void(const std::string&)> m_postSystemMessage;
};
