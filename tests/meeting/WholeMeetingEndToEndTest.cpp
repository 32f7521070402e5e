// A whole meeting of three through the real programs (WholeMeeting.h): one
// run holds the meeting as people would, step by step, each driven through
// the windows with xdotool and read back at the others. A step that fails
// fatally ends its own step; the meeting goes on with the next, so one
// run shows every feature that is broken.
#include "WholeMeeting.h"

namespace wholemeeting {

TEST_F(WholeMeetingEndToEnd, ThreePeopleHoldAWholeMeeting) {
  who.alice = {"alice", &hosts.alice, &a, {}, a.ClientHome()};
  who.bob = {"bob", &hosts.bob, &hosts.b, {}, hosts.b.ClientHome()};
  who.carol = {"carol", &hosts.carolClient, &hosts.b, {}, hosts.CarolHome()};
  const auto started = std::chrono::steady_clock::now();
  // Only this run's screens in the folder.
  for (const auto& old : std::filesystem::directory_iterator(kArtifacts))
    if (old.path().extension() == ".png") std::filesystem::remove(old.path());

  AskMoviesInABox();
  Enter();
  ASSERT_FALSE(HasFatalFailure());
  CamerasAndMicrophones();
  Chat();
  ScreenShare();
  Annotation();
  StopScreenShare();
  Document();
  Whiteboard();
  CarolErases();
  Cobrowse();
  VoteSignIn();
  Files();
  Banner();
  Notice();
  Movie();
  Speech();
  LocalRecording();
  BobEntersAgain();
  ServerRestart();

  std::printf("the whole meeting took %.0f s\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

}  // namespace wholemeeting
