// The pointer's picture for each row of the resolution table, drawn in
// code: a blue hand-arrow on a transparent ground, of the row's size.
#pragma once

#include <QImage>

namespace slate::paint {

// Made once per size and kept.
const QImage& PointerPicture(int dpi);

}  // namespace slate::paint
