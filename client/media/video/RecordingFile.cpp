#include "client/media/video/RecordingFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "client/media/video/MediaLog.h"
#include "client/media/video/RecordingNames.h"

extern "C" {
#include <libavutil/dict.h>
}

namespace {

std::string errorText(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

}  // namespace

RecordingFile::~RecordingFile() { close(); }

std::unique_ptr<RecordingFile> RecordingFile::Create(const std::string& finalPath, const char* formatName,
                                                     const AVCodecContext& audio,
                                                     const VideoParameters& video, Open* result) {
  auto fail = [&](Open why) {
    if (result) *result = why;
    return std::unique_ptr<RecordingFile>();
  };
  if (!recording::PathFits(finalPath)) return fail(Open::NameTooLong);
  const AVOutputFormat* format = av_guess_format(formatName, finalPath.c_str(), nullptr);
  if (!format) {
    media_log::Debug("Could not deduce output format from file extension: using MPEG.\n");
    media_log::Debug("Could not find suitable output format\n");
    return fail(Open::NoFormat);
  }
  std::unique_ptr<RecordingFile> file(new RecordingFile);
  file->m_final = finalPath;
  file->m_temporary = recording::TemporaryPath(finalPath);
  file->m_mp4 = std::strcmp(format->name, "mp4") == 0 || std::strcmp(format->name, "mov") == 0;
  if (avformat_alloc_output_context2(&file->m_context, format, nullptr, file->m_temporary.c_str()) < 0 ||
      !file->m_context) {
    media_log::Debug("Memory error\n");
    return fail(Open::NoMemory);
  }
  AVFormatContext* oc = file->m_context;
  file->m_audio = avformat_new_stream(oc, nullptr);
  file->m_video = avformat_new_stream(oc, nullptr);
  if (!file->m_audio || !file->m_video) return fail(Open::NoMemory);
  if (avcodec_parameters_from_context(file->m_audio->codecpar, &audio) < 0) return fail(Open::NoMemory);
  file->m_audio->time_base = audio.time_base;
  AVCodecParameters* vp = file->m_video->codecpar;
  vp->codec_type = AVMEDIA_TYPE_VIDEO;
  vp->codec_id = video.codec;
  vp->width = video.width;
  vp->height = video.height;
  vp->format = AV_PIX_FMT_YUV420P;
  if (video.extradata && video.extradataSize > 0) {
    vp->extradata =
        static_cast<uint8_t*>(av_mallocz(size_t(video.extradataSize) + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!vp->extradata) return fail(Open::NoMemory);
    std::memcpy(vp->extradata, video.extradata, size_t(video.extradataSize));
    vp->extradata_size = video.extradataSize;
  }
  file->m_video->time_base = video.timeBase;
  file->m_video->avg_frame_rate = video.frameRate.num > 0 ? video.frameRate : av_inv_q(video.timeBase);
  if (!(format->flags & AVFMT_NOFILE)) {
    const int r = avio_open(&oc->pb, file->m_temporary.c_str(), AVIO_FLAG_WRITE);
    if (r < 0) {
      media_log::Debug("Could not open '%s'\n", file->m_temporary.c_str());
      return fail(Open::CannotOpen);
    }
  }
  // Every packet reaches the file at once: a full disk is seen at the
  // packet that meets it, and a cut leaves all finished fragments.
  oc->flags |= AVFMT_FLAG_FLUSH_PACKETS;
  AVDictionary* options = nullptr;
  if (file->m_mp4)
    av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+delay_moov+default_base_moof", 0);
  const int r = avformat_write_header(oc, &options);
  av_dict_free(&options);
  if (r < 0) {
    media_log::Debug("the recording's header was not written: %s\n", errorText(r).c_str());
    file->close();
    std::remove(file->m_temporary.c_str());
    return fail(Open::HeaderFailed);
  }
  file->m_headerWritten = true;
  if (result) *result = Open::Ok;
  return file;
}

bool RecordingFile::WriteVideo(AVPacket* packet, AVRational from) {
  if (!packet || packet->size <= 0) return !Failed();  // empty packets are not written
  return write(packet, from, m_video, m_lastVideoDts, m_videoPackets);
}

bool RecordingFile::WriteAudio(AVPacket* packet, AVRational from) {
  return write(packet, from, m_audio, m_lastAudioDts, m_audioPackets);
}

bool RecordingFile::write(AVPacket* packet, AVRational from, AVStream* stream, int64_t& last,
                          int64_t& count) {
  if (Failed() || !m_context || !packet) return false;
  av_packet_rescale_ts(packet, from, stream->time_base);
  if (packet->dts == AV_NOPTS_VALUE) packet->dts = packet->pts;
  if (packet->dts <= last) {
    const int64_t shift = last + 1 - packet->dts;
    packet->dts += shift;
    if (packet->pts != AV_NOPTS_VALUE) packet->pts += shift;
  }
  if (packet->pts != AV_NOPTS_VALUE && packet->pts < packet->dts) packet->pts = packet->dts;
  last = packet->dts;
  packet->stream_index = stream->index;
  const int r = av_interleaved_write_frame(m_context, packet);
  if (r < 0) {
    m_error = r;
    media_log::Debug("recording write to '%s' failed: %s\n", m_temporary.c_str(), errorText(r).c_str());
    return false;
  }
  ++count;
  return true;
}

int RecordingFile::Finish() {
  if (!m_context) return m_error ? m_error : AVERROR(EINVAL);
  if (!Failed() && m_headerWritten) {
    const int r = av_write_trailer(m_context);
    if (r < 0) m_error = r;
    if (!Failed() && m_context->pb && m_context->pb->error < 0) m_error = m_context->pb->error;
  }
  if (m_context->pb && !(m_context->oformat->flags & AVFMT_NOFILE)) {
    const int r = avio_closep(&m_context->pb);
    if (!Failed() && r < 0) m_error = r;
  }
  close();
  if (Failed()) {
    media_log::Debug("the recording '%s' was not finished: %s\n", m_temporary.c_str(),
                     errorText(m_error).c_str());
    return m_error;
  }
  if (std::rename(m_temporary.c_str(), m_final.c_str()) != 0) {
    m_error = AVERROR(errno);
    media_log::Debug("the recording '%s' was not renamed: %s\n", m_temporary.c_str(), std::strerror(errno));
    return m_error;
  }
  return 0;
}

void RecordingFile::Abandon() {
  if (!m_error) m_error = AVERROR_EXIT;
  close();
}

void RecordingFile::close() {
  if (!m_context) return;
  if (m_context->pb && !(m_context->oformat->flags & AVFMT_NOFILE)) avio_closep(&m_context->pb);
  avformat_free_context(m_context);
  m_context = nullptr;
  m_audio = m_video = nullptr;
}
