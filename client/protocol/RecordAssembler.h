// The record assembler of the client and the server, under the name its
// client users include.
#pragma once

#include "common/records/RecordAssembler.h"
