// Media, movies and files between the server's second channel and the media
// ports of a real DIZ in this test's own network namespace: subscriptions both
// ways and between channel clients, data byte for byte with the
// publisher's name written by the server, the start and stop records
// following both subscriber lists, the media-port publisher's notices while
// a channel client still watches, movies announced, watched and relayed
// across both kinds of users, file offers, and the files of the client's
// own room.
#include <gtest/gtest.h>
#include <algorithm>

#include <cstring>
#include <filesystem>
#include <functional>

#include "support/RelayClients.h"
#include "support/ServerFixture.h"
#include "support/TcpChannelClient.h"
#include "support/TestSupport.h"

using namespace testclient;
using namespace relaytest;
using namespace std::chrono_literals;

namespace {

constexpr uint16_t kChannelPort = 7300;

const std::vector<TestUser> kUsers = {
    {"alice", "a1"}, {"bob", "b1"}, {"carol", "c1"}, {"dave", "d1", 1}, {"erin", "e1"},
};

// One medium as both sides carry it.
struct ChannelMedium {
  const char* what;
  uint8_t channelMedium;  // byte 34 of records 14, 26, 39
  MediaKind kind;
  uint16_t port;
  TcpType data, start, stop;
  uint8_t switchCode;  // control type 8's medium
};
const ChannelMedium kMedia[] = {
    {"video", 0, MediaKind::Video, kVideoPort, TcpType::Video, TcpType::StartVideo, TcpType::StopVideo, 2},
    {"audio", 1, MediaKind::Audio, kAudioPort, TcpType::Audio, TcpType::StartAudio, TcpType::StopAudio, 1},
    {"screen", 3, MediaKind::Screen, kFilePort, TcpType::Screen, TcpType::StartScreen, TcpType::StopScreen,
     4},
};

// Records 14, 26 and 39: room at 0, publisher at 4, medium at 34.
std::vector<uint8_t> subscription(const std::string& publisher, uint8_t medium, int32_t room = 1) {
  std::vector<uint8_t> body(36, 0);
  tcpchannel::PutI32(body.data(), room);
  tcpchannel::PutName(body.data() + 4, publisher);
  body[34] = medium;
  return body;
}

// Records 63 and 64: room at 0, a name at 8.
std::vector<uint8_t> movieBody(const std::string& name) {
  std::vector<uint8_t> body(40, 0);
  body[0] = 1;
  tcpchannel::PutName(body.data() + 8, name);
  return body;
}

// A text record from a channel client to `target`: it is handled after
// every record the client sent before it, so its arrival orders them.
std::vector<uint8_t> textTo(const std::string& target, const std::string& words) {
  std::vector<uint8_t> body(68, 0);
  tcpchannel::PutName(body.data(), target);
  tcpchannel::PutI32(body.data() + 64, static_cast<int32_t>(words.size()));
  body.insert(body.end(), words.begin(), words.end());
  return body;
}

// The same record but for the name at 8.
bool sameButName(const std::vector<uint8_t>& got, const std::vector<uint8_t>& sent, const std::string& name) {
  if (got.size() != sent.size() || got.size() < 40) return false;
  if (std::memcmp(got.data(), sent.data(), 8) != 0 ||
      std::memcmp(got.data() + 38, sent.data() + 38, sent.size() - 38))
    return false;
  return tcpchannel::NameAt(got.data(), got.size(), 8) == name &&
         std::all_of(got.begin() + 8 + name.size(), got.begin() + 38, [](uint8_t b) { return b == 0; });
}

bool isType(const TcpRecord& r, TcpType t) { return r.Type() == t; }

struct MediaMember {
  Member member;
  int32_t number = 0;  // the user number the server assigned
  std::unique_ptr<ProtocolClient> audio, video, screen;
  ProtocolClient& on(const ChannelMedium& m) {
    return m.kind == MediaKind::Video ? *video : m.kind == MediaKind::Audio ? *audio : *screen;
  }
};

class TcpChannelMediaTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(MakeDatabase(kUsers, {Room(1, "Room1"), Room(2, "Room2")}));
    ASSERT_NO_FATAL_FAILURE(StartServer(
        {{"PassWordValidate", "1"}, {"isOpenTCP", "1"}, {"TCPPort", std::to_string(kChannelPort)}}));
  }

  // A channel client in `room`; its user number (from the room list's end)
  // in `number` when asked.
  std::unique_ptr<TcpChannelClient> inRoom(const std::string& name, const std::string& password, int32_t room,
                                           int32_t* number = nullptr) {
    auto c = std::make_unique<TcpChannelClient>();
    EXPECT_TRUE(c->Connect(kChannelPort));
    auto end = c->Login(name, password);
    EXPECT_TRUE(end) << name;
    if (end && number) *number = end->IntAt(4);
    EXPECT_TRUE(c->EnterRoom(room)) << name;
    return c;
  }

  MediaMember join(const std::string& name, const std::string& password) {
    MediaMember m;
    m.member = JoinAsMember(name, password, "1");
    auto assigned = m.member.control ? m.member.control->WaitType(ControlType::AssignUserId) : std::nullopt;
    EXPECT_TRUE(assigned) << name;
    if (assigned) m.number = std::stoi(TextOf(*assigned));
    m.audio = MediaConnection(name, m.member.login.token, kAudioPort, MediaKind::Audio);
    m.video = MediaConnection(name, m.member.login.token, kVideoPort, MediaKind::Video);
    m.screen = MediaConnection(name, m.member.login.token, kFilePort, MediaKind::Screen);
    return m;
  }

  // The channel client subscribes to the media-port publisher's medium;
  // the publisher's hello may still be on its way, so the subscription is
  // repeated until the publisher's control session is asked to send.
  static bool watch(TcpChannelClient& client, MediaMember& publisher, const std::string& name,
                    const ChannelMedium& m) {
    if (!publisher.member.control) return false;  // its join failed, and said so
    for (int i = 0; i < 20; ++i) {
      client.Send(TcpType::Subscribe, subscription(name, m.channelMedium));
      auto on = publisher.member.control->WaitFor(
          [&](const Record& r) {
            return TypeOf(r) == static_cast<uint8_t>(ControlType::MediaSendSwitch) && r[40] == m.switchCode &&
                   r[41] == 1 && GetName(As<ControlPacket>(r).nameB) == name;
          },
          250ms);
      if (on) return true;
    }
    return false;
  }
  // The media-port viewer watches the media-port publisher's video: it
  // subscribes again until the publisher's first record arrives.
  static bool watchVideo(MediaMember& viewer, MediaMember& publisher, const std::string& name) {
    for (int i = 0; i < 40; ++i) {
      auto s = MediaRecord(MediaOp::Subscribe, MediaKind::Video, name);
      viewer.video->Send(s.data(), s.size());
      auto d = DataRecord(MediaKind::Video, name, i, 10);
      publisher.video->Send(d.data(), d.size());
      if (viewer.video->WaitFor([](const Record& r) { return IsData(r, MediaKind::Video); }, 250ms))
        return true;
    }
    return false;
  }
  // The media-port connection subscribes to the channel client (after its
  // own hello, which its connection carried first).
  static bool watch(ProtocolClient& connection, TcpChannelClient& publisher, const std::string& name,
                    const ChannelMedium& m) {
    auto s = MediaRecord(MediaOp::Subscribe, m.kind, name);
    connection.Send(s.data(), s.size());
    return publisher.WaitFor([&](const TcpRecord& r) { return isType(r, m.start); }).has_value();
  }
};

}  // namespace

// Audio names its sender by the number at 4, the other media by the name
// at 8: whatever a sender wrote there, the server writes its own.
TEST_F(TcpChannelMediaTest, MediaBothWaysWithTheSenderWrittenByTheServer) {
  MediaMember alice = join("alice", "a1");
  int32_t bobNumber = 0;
  auto bob = inRoom("bob", "b1", 1, &bobNumber);
  ASSERT_GT(bobNumber, 0);
  ASSERT_NE(bobNumber, alice.number);
  auto carol = inRoom("carol", "c1", 1);
  auto erin = inRoom("erin", "e1", 2);
  int32_t seq = 0;
  for (const ChannelMedium& m : kMedia) {
    SCOPED_TRACE(m.what);
    const bool audio = m.kind == MediaKind::Audio;
    // The channel client watches the media-port publisher: its data
    // arrives unchanged, audio under alice's own number.
    ASSERT_TRUE(watch(*bob, alice, "alice", m));
    auto fromAlice = DataRecord(m.kind, "alice", ++seq, 300);
    if (audio) fromAlice = WithNumber(fromAlice, bobNumber);
    alice.on(m).Send(fromAlice.data(), fromAlice.size());
    auto got = bob->WaitFor([&](const TcpRecord& r) { return isType(r, m.data); });
    ASSERT_TRUE(got);
    EXPECT_EQ(got->body, audio ? WithNumber(fromAlice, alice.number) : fromAlice);

    // A media-port connection and another client watch the channel client;
    // its data reaches both under its own name, whatever name it wrote.
    ASSERT_TRUE(watch(alice.on(m), *bob, "bob", m));
    // A client of another room cannot subscribe (erin's text to herself
    // shows her record was handled), another of the room can, and a
    // subscription of the wrong length does nothing: bob is asked to start
    // once more, then carol's text follows.
    erin->Send(TcpType::Subscribe, subscription("bob", m.channelMedium, 1));
    erin->Send(TcpType::Text, textTo("erin", m.what));
    ASSERT_TRUE(erin->WaitType(TcpType::Text));
    carol->Send(TcpType::Subscribe, subscription("bob", m.channelMedium));
    auto shortOne = subscription("bob", m.channelMedium);
    shortOne.pop_back();
    carol->Send(TcpType::Subscribe, shortOne);
    carol->Send(TcpType::Text, textTo("bob", m.what));
    auto startOrText = [&](const TcpRecord& r) { return isType(r, m.start) || isType(r, TcpType::Text); };
    auto first = bob->WaitFor(startOrText);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Type(), m.start);
    first = bob->WaitFor(startOrText);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Type(), TcpType::Text);

    // Its data reaches both under its own name (audio: its own number),
    // whatever it wrote; the rest of an audio record is left as it came.
    auto fromBob = DataRecord(m.kind, "mallory", ++seq, 500);
    if (audio) fromBob = WithNumber(fromBob, alice.number);
    bob->Send(m.data, fromBob);
    auto fromTheServer = [&](const std::vector<uint8_t>& r) {
      return audio ? r == WithNumber(fromBob, bobNumber) : sameButName(r, fromBob, "bob");
    };
    auto atAlice = alice.on(m).WaitFor([&](const Record& r) { return IsData(r, m.kind) && SeqOf(r) == seq; });
    ASSERT_TRUE(atAlice);
    EXPECT_TRUE(fromTheServer(*atAlice));
    auto atCarol = carol->WaitFor([&](const TcpRecord& r) { return isType(r, m.data); });
    ASSERT_TRUE(atCarol);
    EXPECT_TRUE(fromTheServer(atCarol->body));

    // The stop record comes once neither list holds anyone: carol leaving
    // alone is not enough (her text to bob comes after her unsubscription).
    carol->Send(TcpType::Unsubscribe, subscription("bob", m.channelMedium));
    carol->Send(TcpType::Text, textTo("bob", m.what));
    first = bob->WaitFor([&](const TcpRecord& r) { return isType(r, m.stop) || isType(r, TcpType::Text); });
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Type(), TcpType::Text);
    auto un = MediaRecord(MediaOp::Unsubscribe, m.kind, "bob");
    alice.on(m).Send(un.data(), un.size());
    EXPECT_TRUE(bob->WaitType(m.stop));

    bob->Send(TcpType::Unsubscribe, subscription("alice", m.channelMedium));
  }
}

TEST_F(TcpChannelMediaTest, APublisherIsToldOnlyWhenNoClientWatchesEither) {
  MediaMember alice = join("alice", "a1");
  MediaMember carol = join("carol", "c1");
  auto bob = inRoom("bob", "b1", 1);
  const ChannelMedium& video = kMedia[0];
  ASSERT_TRUE(watch(*bob, alice, "alice", video));
  ASSERT_TRUE(watchVideo(carol, alice, "alice"));
  // Carol stops watching: alice keeps sending for bob, so she hears nothing
  // (the record after it on carol's connection shows it was handled).
  auto un = MediaRecord(MediaOp::Unsubscribe, MediaKind::Video, "alice");
  carol.video->Send(un.data(), un.size());
  ASSERT_TRUE(watch(*carol.video, *bob, "bob", video));
  // Bob leaves: nobody watches alice's video any more.
  bob->Close();
  auto notice = alice.video->WaitFor([](const Record& r) {
    return r.size() == 40 &&
           (r[1] == uint8_t(MediaKind::CameraOff) || r[1] == uint8_t(MediaKind::CameraOffNamed));
  });
  ASSERT_TRUE(notice);
  EXPECT_EQ((*notice)[1], uint8_t(MediaKind::CameraOff));
}

TEST_F(TcpChannelMediaTest, MoviesAcrossBothKindsOfUsers) {
  MediaMember alice = join("alice", "a1");
  auto bob = inRoom("bob", "b1", 1);
  auto carol = inRoom("carol", "c1", 1);
  auto isMovie = [](uint8_t op) {
    return
        [op](const Record& r) { return r.size() >= 40 && r[0] == op && r[1] == uint8_t(MediaKind::Movie); };
  };

  // Bob announces his movie: carol and alice's screen connection hear of it
  // (alice's hello may still be on its way: announced again until then).
  std::optional<Record> announced;
  for (int i = 0; i < 20 && !announced; ++i) {
    bob->Send(TcpType::MovieAnnounce, movieBody("bob"));
    bob->Send(TcpType::MovieStop);
    announced = alice.screen->WaitFor(isMovie(MediaOp::MovieAnnounce), 250ms);
  }
  ASSERT_TRUE(announced);
  EXPECT_EQ(GetName(As<ControlPacket>(*announced).nameA), "bob");
  EXPECT_EQ((*announced)[42], 1);
  bob->Send(TcpType::MovieAnnounce, movieBody("bob"));
  auto heard = carol->WaitType(TcpType::MovieAnnounce);
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->NameAt(8), "bob");
  // A media-port user who comes later hears of it too.
  MediaMember erin = join("erin", "e1");
  auto late = erin.screen->WaitFor(isMovie(MediaOp::MovieAnnounce));
  ASSERT_TRUE(late);
  EXPECT_EQ(GetName(As<ControlPacket>(*late).nameA), "bob");

  // Both watch it; bob hears who.
  ControlPacket watch = {};
  watch.operation = MediaOp::MovieInfoRequest;
  watch.type = uint8_t(MediaKind::Movie);
  SetName(watch.nameA, "alice");
  SetName(watch.nameB, "bob");
  alice.screen->SendRecord(watch);
  auto asked = bob->WaitType(TcpType::MovieWatch);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->NameAt(8), "alice");
  carol->Send(TcpType::MovieWatch, movieBody("bob"));
  asked = bob->WaitType(TcpType::MovieWatch);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->NameAt(8), "carol");

  // His movie's data reaches both under his name.
  auto frame = DataRecord(MediaKind::Movie, "mallory", 7, 400);
  bob->Send(TcpType::MovieVideo, frame);
  auto atCarol = carol->WaitType(TcpType::MovieVideo);
  ASSERT_TRUE(atCarol);
  EXPECT_TRUE(sameButName(atCarol->body, frame, "bob"));
  auto atAlice = alice.screen->WaitFor(isMovie(MediaOp::MovieVideoData));
  ASSERT_TRUE(atAlice);
  auto expected = frame;
  expected[0] = MediaOp::MovieVideoData;
  expected[1] = uint8_t(MediaKind::Movie);
  EXPECT_TRUE(sameButName(*atAlice, expected, "bob"));

  // Once he stops, the media ports' watchers are forgotten: his next data
  // does not reach alice, his next announcement does (it is new again).
  bob->Send(TcpType::MovieStop);
  bob->Send(TcpType::MovieVideo, frame);
  bob->Send(TcpType::MovieAnnounce, movieBody("bob"));
  auto next = alice.screen->WaitFor([](const Record& r) {
    return r.size() >= 40 && r[1] == uint8_t(MediaKind::Movie) &&
           (r[0] == MediaOp::MovieVideoData || r[0] == MediaOp::MovieAnnounce);
  });
  ASSERT_TRUE(next);
  EXPECT_EQ((*next)[0], MediaOp::MovieAnnounce);

  // Alice's movie: its first data announces it to the room's clients; carol
  // watches and gets the data unchanged.
  auto aliceFrame = DataRecord(MediaKind::Movie, "alice", 9, 300);
  aliceFrame[0] = MediaOp::MovieVideoData;
  alice.screen->Send(aliceFrame.data(), aliceFrame.size());
  auto aliceMovie = carol->WaitFor(
      [](const TcpRecord& r) { return isType(r, TcpType::MovieAnnounce) && r.NameAt(8) == "alice"; });
  ASSERT_TRUE(aliceMovie);
  EXPECT_EQ(aliceMovie->body[0], 1);
  carol->Send(TcpType::MovieWatch, movieBody("alice"));
  auto request = alice.screen->WaitFor(isMovie(MediaOp::MovieInfoRequest));
  ASSERT_TRUE(request);
  EXPECT_EQ(GetName(As<ControlPacket>(*request).nameA), "carol");
  EXPECT_EQ(GetName(As<ControlPacket>(*request).nameB), "alice");
  alice.screen->Send(aliceFrame.data(), aliceFrame.size());
  auto data = carol->WaitFor(
      [](const TcpRecord& r) { return isType(r, TcpType::MovieVideo) && r.NameAt(8) == "alice"; });
  ASSERT_TRUE(data);
  EXPECT_EQ(data->body, aliceFrame);
}

// The control sessions' requests to speak, modes, own-media requests, view
// syncs and resets reach the room's channel client as its records.
// Two channel clients announced their movies before a media-port user's
// screen connection registered: the registration keeps one announcement
// for the screen connection, that of the name last in byte order, which
// arrives once the screen connection registers.
TEST_F(TcpChannelMediaTest, AScreenConnectionRegisteredLateHearsOfTheLastMovieByName) {
  auto carol = inRoom("carol", "c1", 1);
  auto bob = inRoom("bob", "b1", 1);
  auto announcedTo = [](TcpChannelClient& to, const std::string& name) {
    return to
        .WaitFor([&](const TcpRecord& r) { return isType(r, TcpType::MovieAnnounce) && r.NameAt(8) == name; })
        .has_value();
  };
  carol->Send(TcpType::MovieAnnounce, movieBody("carol"));
  ASSERT_TRUE(announcedTo(*bob, "carol"));
  bob->Send(TcpType::MovieAnnounce, movieBody("bob"));
  ASSERT_TRUE(announcedTo(*carol, "bob"));

  // Erin registers on the control port only; a text of hers that reaches
  // bob was handled after her registration, so the announcements are kept.
  Member erin = JoinAsMember("erin", "e1", "1");
  ASSERT_TRUE(erin.control);
  ChatPacket chat;
  SetName(chat.control.nameA, "erin");
  SetName(chat.control.nameB, "bob");
  std::vector<uint8_t> out(reinterpret_cast<uint8_t*>(&chat),
                           reinterpret_cast<uint8_t*>(&chat) + sizeof chat);
  const std::string words = "after my registration";
  out.insert(out.end(), words.begin(), words.end());
  out.push_back(0);
  erin.control->Send(out.data(), out.size());
  ASSERT_TRUE(
      bob->WaitFor([&](const TcpRecord& r) { return isType(r, TcpType::Text) && r.NameAt(30) == "erin"; }));

  auto screen = MediaConnection("erin", erin.login.token, kFilePort, MediaKind::Screen);
  auto isAnnouncement = [](const Record& r) {
    return r.size() >= 76 && r[0] == MediaOp::MovieAnnounce && r[1] == uint8_t(MediaKind::Movie);
  };
  auto first = screen->WaitFor(isAnnouncement);
  ASSERT_TRUE(first);
  EXPECT_EQ(GetName(As<ControlPacket>(*first).nameA), "carol") << "\"carol\" comes after \"bob\"";
  EXPECT_EQ((*first)[42], 1);
  EXPECT_EQ((*first)[41], 0);
  EXPECT_FALSE(screen->WaitFor(isAnnouncement, 500ms)) << "only the last name is kept";
}

TEST_F(TcpChannelMediaTest, ControlEventsReachTheRoomsClients) {
  Member dave = JoinAsMember("dave", "d1", "1", 1);  // the room's chairman
  ASSERT_TRUE(dave.control && dave.control->WaitType(ControlType::AssignUserId));
  MediaMember alice = join("alice", "a1");
  auto bob = inRoom("bob", "b1", 1);
  struct Row {
    const char* what;
    ControlType type;
    const char* nameA;
    const char* nameB;
    uint8_t p40, p41;
    TcpType expected;
    std::function<void(const TcpRecord&)> check;
  };
  const Row rows[] = {
      {"speak request", ControlType::SpeakRequest, "bob", "", 0, 0, TcpType::RaiseHand,
       [](const TcpRecord& r) { EXPECT_EQ(r.NameAt(8), "dave"); }},
      {"speak reply", ControlType::SpeakReply, "", "bob", 0, 1, TcpType::RaiseHandReply,
       [](const TcpRecord& r) { EXPECT_EQ(r.body[3], 1); }},
      {"mode", ControlType::ModeChange, "", "alice", 1, 0, TcpType::Modes,
       [](const TcpRecord& r) { EXPECT_EQ(r.IntAt(4), 1); }},
      {"own media", ControlType::OwnVideoRequest, "mallory", "bob", 0, 1, TcpType::OwnMediaNotice,
       [](const TcpRecord& r) {
         EXPECT_EQ(r.body[0], 1);
         EXPECT_EQ(r.NameAt(8), "dave");
       }},
      {"video slot", ControlType::VideoSlotSync, "", "bob", 1, 0, TcpType::VideoSync,
       [](const TcpRecord& r) {
         EXPECT_EQ(r.IntAt(0), 0);
         EXPECT_EQ(r.NameAt(4), "bob");
       }},
      {"chairman sync", ControlType::ChairmanVideoSync, "", "bob", 1, 1, TcpType::ViewSyncRoom,
       [](const TcpRecord& r) {
         EXPECT_EQ(r.NameAt(4), "bob");
         EXPECT_EQ(r.body[34], 1);
       }},
      {"newcomer state", ControlType::NewcomerState, "mallory", "bob", 1, 1, TcpType::ViewSyncUser,
       [](const TcpRecord& r) {
         EXPECT_EQ(r.IntAt(0), 0);
         EXPECT_EQ(r.NameAt(4), "dave");
       }},
      // Last: it ends the chairman's right.
      {"reset", ControlType::ResetRemoteVideos, "", "", 0, 0, TcpType::RoomNotice,
       [](const TcpRecord& r) { EXPECT_EQ(r.body[0], 0xFF); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ControlPacket p(row.type);
    SetName(p.nameA, row.nameA);
    SetName(p.nameB, row.nameB);
    p.p40 = row.p40;
    p.p41 = row.p41;
    dave.control->SendRecord(p);
    auto got = bob->WaitType(row.expected);
    ASSERT_TRUE(got);
    row.check(*got);
  }
}

// A file offered on the media ports reaches a channel client of the
// sender's room (record 71); one in another room finds it waiting when she
// enters the room (69).
TEST_F(TcpChannelMediaTest, AFileOfferReachesTheRoomsChannelClient) {
  MediaMember alice = join("alice", "a1");
  auto share = MediaConnection("alice", alice.member.login.token, kFilePort, MediaKind::Share);
  ASSERT_TRUE(share);
  auto bob = inRoom("bob", "b1", 1);
  auto erin = inRoom("erin", "e1", 2);
  std::vector<uint8_t> offer(1376, 0);
  FilePacket head(FileOp::Distribute);
  SetName(head.roomName, "Room1");
  std::memcpy(head.fileName, "a.txt", 5);
  std::memcpy(offer.data(), &head, sizeof head);
  const int32_t count = 2;
  std::memcpy(offer.data() + 472, &count, sizeof count);
  std::memcpy(offer.data() + 476, "erin", 4);
  std::memcpy(offer.data() + 506, "bob", 3);
  share->Send(offer.data(), offer.size());
  auto notice = bob->WaitType(TcpType::FileOffer);
  ASSERT_TRUE(notice);
  ASSERT_EQ(notice->body.size(), 472u);
  EXPECT_EQ(notice->body[0], 0xFF);
  EXPECT_EQ(notice->NameAt(1), "a.txt");
  // Erin's notice was decided before bob's: it waits for her.
  EXPECT_NE(ServerLog().find("文件下载通知：用户erin不在线"), std::string::npos);
  EXPECT_TRUE(erin->Collect(TcpType::FileOffer, 200ms).empty());
  // Once she enters that room, the offer waits for her there (69).
  ASSERT_TRUE(erin->EnterRoom(1));
  auto waiting = erin->WaitType(TcpType::FileWaiting);
  ASSERT_TRUE(waiting);
  EXPECT_EQ(waiting->NameAt(1), "a.txt");

  // A channel client's offer (71): in its own room only, to a channel
  // client or to a media-port user's share connection.
  const std::string offers =
      "<ConferenceManager><FileDownloadMessage roomID=\"1\" userName=\"alice\" fileName=\"b.txt\"/>"
      "<FileDownloadMessage roomID=\"2\" userName=\"erin\" fileName=\"c.txt\"/>"
      "<FileDownloadMessage roomID=\"1\" userName=\"erin\" fileName=\"../d.txt\"/>"
      "<FileDownloadMessage roomID=\"1\" userName=\"erin\" fileName=\"e.txt\"/></ConferenceManager>";
  bob->Send(TcpType::FileOffer, std::vector<uint8_t>(offers.begin(), offers.end()));
  auto atAlice =
      share->WaitFor([](const Record& r) { return r.size() >= 472 && r[0] == uint8_t(FileOp::Offer); });
  ASSERT_TRUE(atAlice);
  EXPECT_EQ(GetName(As<FilePacket>(*atAlice).fileName), "b.txt");
  auto atErin = erin->WaitType(TcpType::FileOffer);
  ASSERT_TRUE(atErin);
  EXPECT_EQ(atErin->NameAt(1), "e.txt") << "the refused ones come first";
}

namespace {

// A TcpFileHeader body (408 bytes) and what follows it.
std::vector<uint8_t> fileBody(const std::string& name, const std::string& folder, uint32_t phase,
                              const std::string& data = {}) {
  std::vector<uint8_t> body(408, 0);
  std::memcpy(body.data(), name.data(), name.size());
  std::memcpy(body.data() + 100, folder.data(), folder.size());
  tcpchannel::PutU32(body.data() + 404, phase);
  body.insert(body.end(), data.begin(), data.end());
  return body;
}

struct Listed {
  std::string name;
  uint32_t size;
  bool operator==(const Listed&) const = default;
};

// The entries of a listing, once its end has come; nullopt without one.
std::optional<std::vector<Listed>> listing(TcpChannelClient& c, const std::string& folder) {
  c.Send(TcpType::FileList, fileBody("", folder, 0));
  auto start = c.WaitType(TcpType::FileList);
  if (!start || tcpchannel::GetU32(start->body.data() + 404) != 0) return std::nullopt;
  std::vector<Listed> entries;
  while (auto r = c.WaitType(TcpType::FileList)) {
    const uint32_t phase = tcpchannel::GetU32(r->body.data() + 404);
    if (phase == 2) return entries;
    entries.push_back({r->NameAt(0), tcpchannel::GetU32(r->body.data() + 400)});
  }
  return std::nullopt;
}

}  // namespace

TEST_F(TcpChannelMediaTest, FilesInTheOwnRoomsFolderOnly) {
  auto bob = inRoom("bob", "b1", 1);
  // An upload in two pieces; pieces for another room's folder or with a
  // name that is not plain write nothing, a short record neither.
  bob->Send(TcpType::Upload, fileBody("a.txt", "Room1", 0));
  bob->Send(TcpType::Upload, fileBody("a.txt", "Room1", 1, "hello "));
  bob->Send(TcpType::Upload, fileBody("a.txt", "Room1", 1, "world"));
  bob->Send(TcpType::Upload, fileBody("b.txt", "Room2", 1, "x"));
  bob->Send(TcpType::Upload, fileBody("../x", "Room1", 1, "x"));
  bob->Send(TcpType::Upload, fileBody("c.txt", "..", 1, "x"));
  bob->Send(TcpType::Upload, std::vector<uint8_t>(100, 'a'));
  auto files = listing(*bob, "Room1");
  ASSERT_TRUE(files);
  EXPECT_EQ(*files, (std::vector<Listed>{{"a.txt", 11}}));
  EXPECT_EQ(testsupport::readFile(dir / "Room1" / "a.txt"), "hello world");
  EXPECT_FALSE(std::filesystem::exists(dir / "Room2"));
  EXPECT_FALSE(std::filesystem::exists(dir / "x"));
  EXPECT_FALSE(std::filesystem::exists(dir / "c.txt"));
  // Another room's folder: the start and the end only.
  files = listing(*bob, "Room2");
  ASSERT_TRUE(files);
  EXPECT_TRUE(files->empty());

  // A download: its size first, then the data; a missing file, or one of
  // another room, is answered with phase 2.
  bob->Send(TcpType::Download, fileBody("a.txt", "Room1", 0));
  auto head = bob->WaitType(TcpType::Download);
  ASSERT_TRUE(head);
  EXPECT_EQ(tcpchannel::GetU32(head->body.data() + 404), 0u);
  EXPECT_EQ(tcpchannel::GetU32(head->body.data() + 400), 11u);
  auto data = bob->WaitType(TcpType::Download);
  ASSERT_TRUE(data);
  EXPECT_EQ(tcpchannel::GetU32(data->body.data() + 404), 1u);
  EXPECT_EQ(std::string(data->body.begin() + 408, data->body.end()), "hello world");
  for (const auto& [name, folder] : {std::pair{"nothing.txt", "Room1"}, std::pair{"a.txt", "Room2"}}) {
    bob->Send(TcpType::Download, fileBody(name, folder, 0));
    auto missing = bob->WaitType(TcpType::Download);
    ASSERT_TRUE(missing) << name << " " << folder;
    EXPECT_EQ(tcpchannel::GetU32(missing->body.data() + 404), 2u) << name << " " << folder;
  }

  // A member deletes only the upload he started last: once d.txt came
  // after it, a.txt is refused, d.txt goes.
  bob->Send(TcpType::Upload, fileBody("d.txt", "Room1", 0));
  bob->Send(TcpType::Upload, fileBody("d.txt", "Room1", 1, "d"));
  bob->Send(TcpType::DeleteFile, fileBody("a.txt", "Room2", 0));
  bob->Send(TcpType::DeleteFile, fileBody("a.txt", "Room1", 0));
  files = listing(*bob, "Room1");
  ASSERT_TRUE(files);
  std::sort(files->begin(), files->end(), [](const Listed& x, const Listed& y) { return x.name < y.name; });
  EXPECT_EQ(*files, (std::vector<Listed>{{"a.txt", 11}, {"d.txt", 1}}));
  bob->Send(TcpType::DeleteFile, fileBody("d.txt", "Room1", 0));
  files = listing(*bob, "Room1");
  ASSERT_TRUE(files);
  EXPECT_EQ(*files, (std::vector<Listed>{{"a.txt", 11}}));
}

namespace {

// The resident memory of a process, in kB (-1 when unknown).
long residentKb(pid_t pid) {
  const std::string status = testsupport::readFile("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("VmRSS:");
  return at == std::string::npos ? -1 : std::strtol(status.c_str() + at + 6, nullptr, 10);
}

}  // namespace

// A channel client that stops reading while it watches a publisher costs
// the publisher's media-port subscriber no record, and the media the server
// holds for it stays bounded.
TEST_F(TcpChannelMediaTest, AFrozenWatcherCostsTheOthersNothing) {
  MediaMember alice = join("alice", "a1");
  MediaMember carol = join("carol", "c1");
  auto bob = inRoom("bob", "b1", 1);
  ASSERT_TRUE(watch(*bob, alice, "alice", kMedia[0]));
  ASSERT_TRUE(watchVideo(carol, alice, "alice"));
  ASSERT_TRUE(bob->WaitType(TcpType::Video));
  bob->PauseReading(true);

  const long before = residentKb(server.Pid());
  ASSERT_GT(before, 0);
  constexpr int kFirst = 1000, kRecords = 400;
  constexpr size_t kSize = 96 * 1024;  // 38 MB in all
  for (int seq = kFirst; seq < kFirst + kRecords; ++seq) {
    const auto d = DataRecord(MediaKind::Video, "alice", seq, kSize);
    alice.video->Send(d.data(), d.size());
    ASSERT_TRUE(carol.video->WaitFor([&](const Record& r) {
      return IsData(r, MediaKind::Video) && SeqOf(r) == seq;
    })) << "record "
        << seq;
  }
  // The sanitizer's allocator keeps freed memory: sizes say nothing there.
  if (!testsupport::kAddressSanitizer) {
    EXPECT_LT(residentKb(server.Pid()) - before, 16 * 1024) << "kB more";
  }
  bob->PauseReading(false);
  EXPECT_TRUE(bob->IsOpen());
}
