#include "client/media/video/CameraSendStep.h"

#include <cstring>

#include "client/media/video/BannerSettings.h"
#include "client/media/video/CMediaEngine.h"

CameraSendStep::CameraSendStep(CMediaEngine& camera, const BannerSnapshot* banner)
    : m_camera(camera), m_banner(banner) {
  m_camera.Grabber().SetBanner(banner);
}

bool CameraSendStep::TakePicture(std::vector<uint8_t>& picture, std::span<CMediaEngine* const> previews) {
  const CameraPictureRef latest = m_camera.Grabber().Latest();
  const int w = m_camera.EncoderWidth(), h = m_camera.EncoderHeight();
  // No picture, or not of the encoder's size.
  if (!latest || latest->bgr.size() != size_t(w) * h * 3) return false;
  picture.assign(latest->bgr.begin(), latest->bgr.end());
  const auto banner = m_banner ? m_banner->Current() : nullptr;
  if (banner && (banner->shown || banner->backgroundReplacement))
    m_camera.Grabber().DrawOverlay(picture.data());
  for (CMediaEngine* preview : previews)
    if (preview) preview->DrawRgbFrame(picture.data(), w, h);
  return true;
}

CameraPictureRef CameraSendStep::Prepare(CameraPictureRef picture, std::span<CMediaEngine* const> previews) {
  const int w = m_camera.EncoderWidth(), h = m_camera.EncoderHeight();
  if (!picture || picture->width != w || picture->height != h || picture->bgr.size() != size_t(w) * h * 3)
    return nullptr;
  const auto banner = m_banner ? m_banner->Current() : nullptr;
  if (banner && (banner->shown || banner->backgroundReplacement)) {
    // The grabber's picture may be shared with others: the paint goes on a
    // copy of the send thread's own.
    std::shared_ptr<CameraPicture> painted = m_camera.Grabber().CopyForPainting(*picture);
    m_camera.Grabber().PaintPicture(*painted);
    picture = std::move(painted);
  }
  for (CMediaEngine* preview : previews)
    if (preview) preview->ShowPreview(picture);
  return picture;
}

EncodedFrame CameraSendStep::Encode(std::span<const uint8_t> picture, uint8_t* out, int capacity,
                                    bool brighten) {
  EncodedFrame result;
  const int w = m_camera.EncoderWidth(), h = m_camera.EncoderHeight();
  if (picture.size() != static_cast<size_t>(w) * h * 3) return result;
  int key = 0;
  result.size = m_camera.EncodeCameraFrame(out, capacity, picture.data(), &key, brighten);
  result.keyFrame = key != 0;
  result.width = w;
  result.height = h;
  return result;
}
