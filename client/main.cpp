// Tandora, the conference client: RunClient makes the program folder, the
// settings, the log and the window thread's message layer and hands them to
// the start-up, which logs in and opens the main window.
//   Tandora [--home DIR] [SERVER USER PASSWORD ROLE ROOM [ROOM_PASSWORD]]
//   Tandora [--home DIR] "tandora://HOST/?user=NAME&room=N"
// SIGTERM and SIGINT close it as a forced close does (no question), exit 0.
#include "client/shell/RunClient.h"
#include "common/util/ProgramFolder.h"

int main(int argc, char** argv) {
  return RunClient(argc, argv, ClientRun{.home = ProgramFolder::FindHomeOption(argc, argv)});
}
