// Picture files for the camera's virtual background, read with Qt's image
// reader and handed to the engine (which links no Qt) as 24-bit BGR.
#pragma once

#include <string>

#include "client/media/video/BackgroundReplacement.h"

namespace background {

// The file as BGR24, colour-managed to sRGB and turned as its EXIF says:
// false when it cannot be read or is larger than 8192 x 8192.
bool LoadBgrPicture(const std::string& path, BgrPicture& out);

}  // namespace background
