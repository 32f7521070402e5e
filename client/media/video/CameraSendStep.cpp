#include "client/media/video/CameraSendStep.h"

#include <cstring>

#include "client/media/video/BannerSettings.h"
#include "client/media/video/CMediaEngine.h"

CameraSendStep::CameraSendStep(CMediaEngine& camera, const BannerSnapshot* banner)
    : m_camera(camera), m_banner(banner) {
  m_camera.Grabber().SetBanner(banner);
}

bool CameraSendStep::TakePicture(std::vector<uint8_t>& picture, std::span<CMediaEngine* const> previews) {
  int size = 0;
  const uint8_t* latest = m_camera.GetCameraFrame(&size);
  const int w = m_camera.EncoderWidth(), h = m_camera.EncoderHeight();
  if (!latest || size != w * h * 3) return false;  // no picture, or not of the encoder's size
  picture.assign(latest, latest + size);
  const auto banner = m_banner ? m_banner->Current() : nullptr;
  if (banner && (banner->shown || banner->backgroundReplacement))
    m_camera.Grabber().DrawOverlay(picture.data());
  for (CMediaEngine* preview : previews)
    if (preview) preview->DrawRgbFrame(picture.data(), w, h);
  return true;
}

EncodedFrame CameraSendStep::Encode(const std::vector<uint8_t>& picture, uint8_t* out, int capacity,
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
