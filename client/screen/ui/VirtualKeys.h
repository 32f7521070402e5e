// Qt's keys as the Windows virtual-key codes and key flags that
// remote-input texts carry (a US layout); 0 for a key with no code.
#pragma once

#include <cstdint>

class QKeyEvent;

namespace screenkeys {

int VirtualKeyOf(const QKeyEvent& event);
// The high word of the message's lParam: the scan code, bit 14 when the key
// was down before (a repeat), bit 15 for a release.
int KeyFlagsOf(const QKeyEvent& event, bool down);

}  // namespace screenkeys
