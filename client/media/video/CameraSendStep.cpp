#include "client/media/video/CameraSendStep.h"

#include <cstring>

#include "client/media/video/BannerSettings.h"
#include "client/media/video/CMediaEngine.h"

CameraSendStep::CameraSendStep(CMediaEngine& camera, const BannerSnapshot* banner)
    : m_camera(camera), m_banner(banner) {
  m_camera.Grabber().SetBanner(banner);
}

EncodedFrame CameraSendStep::Next(uint8_t* out, int capacity, bool brighten,
                                  std::span<CMediaEngine* const> previews) {
  EncodedFrame result;
  int size = 0;
  const uint8_t* latest = m_camera.GetCameraFrame(&size);
  const int w = m_camera.EncoderWidth(), h = m_camera.EncoderHeight();
  if (!latest || size != w * h * 3) return result;  // no picture, or not of the encoder's size
  m_picture.assign(latest, latest + size);
  const auto banner = m_banner ? m_banner->Current() : nullptr;
  if (banner && (banner->shown || banner->backgroundReplacement))
    m_camera.Grabber().DrawOverlay(m_picture.data());
  int key = 0;
  result.size = m_camera.EncodeCameraFrame(out, capacity, m_picture.data(), &key, brighten);
  result.keyFrame = key != 0;
  result.width = w;
  result.height = h;
  for (CMediaEngine* preview : previews)
    if (preview) preview->DrawRgbFrame(m_picture.data(), w, h);
  return result;
}
