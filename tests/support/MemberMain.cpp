// A member in a process of its own: logs in, is admitted, joins and
// registers, prints "registered" and then waits to be killed. Tests use it
// for peers that vanish without closing their connection.
//   server_test_member NAME PASSWORD ROOM [ROLE]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "support/ProtocolClient.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: server_test_member NAME PASSWORD ROOM [ROLE]\n", stderr);
    return 2;
  }
  testclient::Member m =
      testclient::JoinAsMember(argv[1], argv[2], argv[3], argc > 4 ? std::atoi(argv[4]) : 0);
  if (!m.control) return 1;
  if (!m.control->WaitType(ControlType::AssignUserId)) return 1;
  std::puts("registered");
  std::fflush(stdout);
  for (;;) pause();
}
