#include "client/media/audio/PcmResampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>

PcmResampler::PcmResampler() = default;
PcmResampler::~PcmResampler() { free(); }

void PcmResampler::free() {
  if (m_context) swr_free(&m_context);
  m_setUp = false;
  m_held = 0;
}

int PcmResampler::Init(int inRate, int outRate, int inLength, int inChannels) {
  free();
  if (inRate < 1 || outRate < 1 || inLength < 1 || inChannels < 1 || inChannels > 64) {
    std::printf("pcm_resample_init invalid params: insample=%d outsample=%d inLength=%d inChannel=%d\n",
                inRate, outRate, inLength, inChannels);
    return -1;
  }
  m_inRate = inRate;
  m_outRate = outRate;
  m_inChannels = inChannels;
  m_chunkFrames = std::max(1, inRate / 100);
  m_stepBytes = m_chunkFrames * inChannels * 2;
  AVChannelLayout inLayout, outLayout;
  av_channel_layout_default(&inLayout, inChannels);
  av_channel_layout_default(&outLayout, 1);
  const int made = swr_alloc_set_opts2(&m_context, &outLayout, AV_SAMPLE_FMT_S16, outRate, &inLayout,
                                       AV_SAMPLE_FMT_S16, inRate, 0, nullptr);
  av_channel_layout_uninit(&inLayout);
  av_channel_layout_uninit(&outLayout);
  if (made < 0 || !m_context) {
    std::printf("swr_alloc_set_opts failed\n");
    free();
    return -1;
  }
  if (swr_init(m_context) < 0) {
    std::printf("swr_init failed\n");
    free();
    return -1;
  }
  m_inputArea.assign(static_cast<size_t>(m_stepBytes), 0);
  m_outPlane.assign(static_cast<size_t>(av_rescale_rnd(m_chunkFrames, outRate, inRate, AV_ROUND_UP) + 64), 0);
  m_held = 0;
  m_setUp = true;
  return 0;
}

int PcmResampler::Run(const uint8_t* in, int inLength, uint8_t* out, int outCapacity, int* outLength) {
  if (!m_setUp) return -1;
  if (!in || !out || !outLength || inLength < 0 || outCapacity < 0) {
    std::printf("pcm_resample_run in_data or out_data error\n");
    return -1;
  }
  *outLength = 0;
  int used = 0;
  while (used < inLength) {
    const int take = std::min(inLength - used, m_stepBytes - m_held);
    std::memcpy(m_inputArea.data() + m_held, in + used, static_cast<size_t>(take));
    m_held += take;
    used += take;
    if (m_held < m_stepBytes) break;
    m_held = 0;
    const int64_t expected =
        av_rescale_rnd(swr_get_delay(m_context, m_inRate) + m_chunkFrames, m_outRate, m_inRate, AV_ROUND_UP);
    if (expected > static_cast<int64_t>(m_outPlane.size())) m_outPlane.resize(static_cast<size_t>(expected));
    uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(m_outPlane.data())};
    const uint8_t* inputs[1] = {m_inputArea.data()};
    const int got =
        swr_convert(m_context, planes, static_cast<int>(m_outPlane.size()), inputs, m_chunkFrames);
    if (got < 0) {
      std::printf("swr_convert error\n");
      return -1;
    }
    const int bytes = got * 2;
    if (*outLength + bytes > outCapacity) {
      std::printf("pcm_resample_run len_in or len_out error\n");
      return -1;
    }
    std::memcpy(out + *outLength, m_outPlane.data(), static_cast<size_t>(bytes));
    *outLength += bytes;
  }
  return 0;
}

PcmResampler& ProgramResampler() {
  static PcmResampler resampler;
  return resampler;
}

int pcm_resample_init(int inRate, int outRate, int inLength, int inChannels) {
  return ProgramResampler().Init(inRate, outRate, inLength, inChannels);
}

int pcm_resample_run(const uint8_t* in, int inLength, uint8_t* out, int outCapacity, int* outLength) {
  return ProgramResampler().Run(in, inLength, out, outCapacity, outLength);
}
