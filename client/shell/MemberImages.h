// The member list's and the own-media panel's small images, drawn by the
// program: 16 x 16 at 96 DPI, scaled smoothly for the screen's DPI.
#pragma once

#include <QPixmap>
#include <vector>

namespace memberimages {

// A column's images by index: column 0 the member (green figure), the
// chairman (red figure) and the handset; columns 1 to 4 the medium struck
// through, the medium, and an empty image.
std::vector<QPixmap> ColumnImages(int column, int dpi);

enum class Icon { Speaker, SpeakerMuted, Microphone, MicrophoneOff };
QPixmap PanelIcon(Icon icon, int dpi);

// The side of an image at `dpi`.
int ImageSide(int dpi);

}  // namespace memberimages
