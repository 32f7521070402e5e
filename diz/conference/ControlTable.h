// What the server knows of each control type, in one table
// (CMainFrame::kControlTable, CMainFrame_Dispatch.cpp): who may send it,
// which name field names the sender and which the target, how it is routed,
// what a refusal does and what the log says. CMainFrame::DispatchControl
// looks the type up, checks the sender's right, writes the session's name
// into the sender field and the session's room into byte 42, and routes the
// record by the table; a type with logic of its own has one named handler.
// A type that is not in the table, or that only the server sends, is
// dropped without a word.
#pragma once

#include <cstdint>

#include "common/records/ControlTypes.h"

class CMainFrame;
struct ControlRecord;

enum class SenderRight : uint8_t {
  Anyone,         // any connection: the login phase (the handler checks what it needs)
  Member,         // anyone registered in a room
  Chairman,       // the holder of the room's chairman right
  Administrator,  // an administrator session
};

enum class NameField : uint8_t {
  None,
  NameA,  // bytes 8-37
  NameB,  // bytes 44-73
};

// Every target is a session in the sender's own room.
enum class Route : uint8_t {
  ToTarget,                   // the member the target field names
  RoomButSender,              // every member of the room but the sender
  RoomButNameA,               // every member but the one name A names, who must be in the room
  RoomButNameB,               // the same for name B
  ToTargetElseRoom,           // the target when it is in the room, else the whole room
  ToTargetElseRoomButSender,  // the target when it is in the room, else the room but the sender
  ToTargetOrRoomButNameA,     // the target, or with an empty target field the room but name A
  Handler,                    // the entry's handler
};

// When the entry's log text is written: once the record reached its target
// (a room route: once the excluded member was found), or when it did not.
enum class LogWhen : uint8_t { Never, Forwarded, NotForwarded, Always };

enum class Refusal : uint8_t {
  DropAndLog,  // nothing is sent; the log says why
  Delegated,   // the handler checks the rights itself and answers refusals
};

using ControlHandler = void (CMainFrame::*)(ControlRecord& record);

struct ControlEntry {
  ControlType type;
  SenderRight who;
  NameField sender;
  NameField target;
  Route route;
  Refusal refusal = Refusal::DropAndLog;
  const char* log = nullptr;  // UTF-8; "%s" is name B
  LogWhen logWhen = LogWhen::Never;
  ControlHandler handler = nullptr;
};
