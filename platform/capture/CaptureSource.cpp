#include "capture/CaptureSource.h"

#include <pthread.h>

#include <chrono>
#include <vector>

#include "capture/FfmpegHandles.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/imgutils.h>
}

namespace capture {
namespace {

int64_t monotonicUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string errorText(int err) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, buf, sizeof buf);
  return buf;
}

// What the capture thread owns: the opened input and its decoder for raw
// pictures (rawvideo), which gives planes the converter reads.
struct Reader {
  ff::Input input;
  int stream = -1;
  ff::CodecContext decoder;  // null for MJPEG (the sample is passed on)
  ff::Sws sws;
  std::vector<uint8_t> bgr;
};

}  // namespace

OpenResult CaptureSource::Open(const DeviceInfo& device, int width, int height, int fps, bool mjpeg,
                               FrameCallback onFrame) {
  Close();
  m_error.clear();
  avdevice_register_all();
  if (width <= 0 || height <= 0 || fps <= 0) {
    m_error = "bad size or rate";
    return OpenResult::FormatRejected;
  }
  AVDictionary* opts = nullptr;
  const AVInputFormat* format = nullptr;
  std::string url;
  if (device.lavfi) {
    format = av_find_input_format("lavfi");
    // The size and rate go to the first filter (the source); filters after
    // it (a test's markers) see its pictures.
    const std::string& text = device.path;
    const size_t comma = text.find(',');
    std::string first = text.substr(0, comma);
    first += first.find('=') == std::string::npos ? "=" : ":";
    first += "size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=" + std::to_string(fps);
    url = first + (comma == std::string::npos ? "" : text.substr(comma)) + ",format=bgr24";
  } else {
    format = av_find_input_format("video4linux2");
    url = device.path;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    av_dict_set(&opts, "video_size", size.c_str(), 0);
    av_dict_set(&opts, "framerate", std::to_string(fps).c_str(), 0);
    // Ask for the format wanted, or a raw one the device offers at this size
    // (left to itself the driver may pick its compressed default).
    const char* pixelFormat = mjpeg ? "mjpeg" : "yuyv422";
    if (!mjpeg)
      for (const auto& c : QueryCapabilities(device))
        if (c.width == width && c.height == height && c.kind != PixelKind::Mjpeg &&
            c.kind != PixelKind::Other) {
          pixelFormat = c.kind == PixelKind::Bgr24   ? "bgr24"
                        : c.kind == PixelKind::Rgb24 ? "rgb24"
                                                     : "yuyv422";
          break;
        }
    av_dict_set(&opts, "input_format", pixelFormat, 0);
  }
  if (!format) {
    av_dict_free(&opts);
    m_error = "no input format";
    return OpenResult::Failed;
  }
  auto reader = std::make_unique<Reader>();
  AVFormatContext* raw = nullptr;
  const int err = avformat_open_input(&raw, url.c_str(), format, &opts);
  av_dict_free(&opts);
  if (err < 0) {
    m_error = errorText(err);
    if (err == AVERROR(EBUSY)) return OpenResult::Busy;
    if (err == AVERROR(ENOENT) || err == AVERROR(ENODEV) || err == AVERROR(ENXIO))
      return OpenResult::NoDevice;
    if (err == AVERROR(EINVAL) || err == AVERROR(EIO)) return OpenResult::FormatRejected;
    return OpenResult::Failed;
  }
  reader->input.reset(raw);
  if (avformat_find_stream_info(raw, nullptr) < 0 ||
      (reader->stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)) < 0) {
    m_error = "no video stream";
    return OpenResult::Failed;
  }
  const AVCodecParameters* par = raw->streams[reader->stream]->codecpar;
  if (mjpeg && par->codec_id != AV_CODEC_ID_MJPEG) {
    m_error = "the device gives no MJPEG";
    return OpenResult::FormatRejected;
  }
  if (par->codec_id != AV_CODEC_ID_MJPEG) {
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    reader->decoder.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!reader->decoder || avcodec_parameters_to_context(reader->decoder.get(), par) < 0 ||
        avcodec_open2(reader->decoder.get(), codec, nullptr) < 0) {
      m_error = "cannot read the device's pixel format";
      return OpenResult::FormatRejected;
    }
  }
  m_width = par->width;
  m_height = par->height;
  m_fps = fps;
  m_paced = device.lavfi;
  m_onFrame = std::move(onFrame);
  m_stop.ResetEvent();
  m_thread = std::thread([this, r = reader.release()] { run(r); });
  return OpenResult::Ok;
}

void CaptureSource::Close() {
  if (!m_thread.joinable()) return;
  m_stop.Set();
  m_thread.join();
  m_onFrame = nullptr;
}

void CaptureSource::run(void* arg) {
  pthread_setname_np(pthread_self(), "camera-capture");
  std::unique_ptr<Reader> r(static_cast<Reader*>(arg));
  ff::Packet pkt = ff::MakePacket();
  ff::Frame frame = ff::MakeFrame();
  const AVRational tb = r->input->streams[r->stream]->time_base;
  const auto start = std::chrono::steady_clock::now();
  int64_t firstPts = AV_NOPTS_VALUE;
  int64_t count = 0;
  while (!m_stop.IsSet()) {
    const int err = av_read_frame(r->input.get(), pkt.get());
    if (err == AVERROR(EAGAIN)) {
      if (m_stop.WaitFor(std::chrono::milliseconds(2))) break;
      continue;
    }
    if (err < 0) break;  // the device went away
    if (pkt->stream_index != r->stream) {
      av_packet_unref(pkt.get());
      continue;
    }
    if (m_paced) {
      // A test source makes pictures as fast as asked: wait until this one
      // is due, on the stop event so Close is prompt.
      int64_t pts = pkt->pts;
      if (pts == AV_NOPTS_VALUE) pts = count;
      if (firstPts == AV_NOPTS_VALUE) firstPts = pts;
      const auto due = start + std::chrono::microseconds(av_rescale_q(pts - firstPts, tb, {1, 1000000}));
      const auto now = std::chrono::steady_clock::now();
      if (due > now && m_stop.WaitFor(std::chrono::ceil<std::chrono::milliseconds>(due - now))) break;
    }
    ++count;
    Frame out;
    out.captureUs = monotonicUs();
    if (!r->decoder) {
      out.data = pkt->data;
      out.size = size_t(pkt->size);
      out.kind = PixelKind::Mjpeg;
      out.width = m_width;
      out.height = m_height;
      m_onFrame(out);
      av_packet_unref(pkt.get());
      continue;
    }
    const bool sent = avcodec_send_packet(r->decoder.get(), pkt.get()) >= 0;
    av_packet_unref(pkt.get());
    if (!sent) continue;
    while (avcodec_receive_frame(r->decoder.get(), frame.get()) >= 0) {
      const int w = frame->width, h = frame->height;
      const size_t bytes = size_t(w) * h * 3;
      if (frame->format == AV_PIX_FMT_BGR24 && frame->linesize[0] == w * 3) {
        out.data = frame->data[0];
      } else {
        r->sws.reset(sws_getCachedContext(r->sws.release(), w, h, AVPixelFormat(frame->format), w, h,
                                          AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!r->sws) {
          av_frame_unref(frame.get());
          continue;
        }
        r->bgr.resize(bytes);
        uint8_t* dst[1] = {r->bgr.data()};
        int dstStride[1] = {w * 3};
        sws_scale(r->sws.get(), frame->data, frame->linesize, 0, h, dst, dstStride);
        out.data = r->bgr.data();
      }
      out.size = bytes;
      out.kind = PixelKind::Bgr24;
      out.width = w;
      out.height = h;
      m_onFrame(out);
      av_frame_unref(frame.get());
    }
  }
}

}  // namespace capture
