// The two hosts of a meeting live in tests/support (library meeting_hosts).
#pragma once

#include "support/MeetingHosts.h"
