// The chat's CHARFORMAT block and Qt's character format, both ways. A block
// read into a QTextCharFormat keeps its whole image, so that writing that
// format back gives the same 60 bytes; the attributes its mask names (bold,
// italic, underline, strike-out, height, colour, face, offset) become the
// format's own properties, the others stay unset. A format made in Qt
// (the input box's) is written with every attribute known, the mask a rich
// edit reports for a uniform selection. Check a block from the wire first
// (chatformat::CheckReceived).
#pragma once

#include <QTextCharFormat>

#include "common/records/ProtocolRecords.h"

namespace charformat {

QTextCharFormat ToQt(const CharFormat& format);
CharFormat FromQt(const QTextCharFormat& format);

}  // namespace charformat
