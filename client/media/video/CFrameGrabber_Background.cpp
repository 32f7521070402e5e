// The grabber's background replacement: the matting network over OpenCV's
// dnn (an ONNX model with the blob names in0..in5 and out1, out7..out10),
// its four recurrent states carried from picture to picture, and the blend
// of the chosen background behind the person.
#include <cstdio>
#include <filesystem>
#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include "client/media/video/CFrameGrabber.h"
#include "client/media/video/MediaHost.h"

namespace {

constexpr const char* kInputs[] = {"in0", "in1", "in2", "in3", "in4", "in5"};
const std::vector<cv::String> kOutputs = {"out1", "out7", "out8", "out9", "out10"};

// The padded size a model is tried on when it loads (a 640 x 480 picture's).
constexpr int kProbeWidth = 256, kProbeHeight = 192;

bool hasShape(const cv::Mat& m, const background::StateShape& shape) {
  if (m.dims != 4) return false;
  for (int i = 0; i < 4; ++i)
    if (m.size[i] != shape[i]) return false;
  return m.type() == CV_32F;
}

void logLine(const std::string& text) {
  std::printf("[dnn] %s\n", text.c_str());
  std::fflush(stdout);
}

}  // namespace

struct CFrameGrabber::Segmentation {
  cv::dnn::Net net;
  bool loaded = false;
  bool reset = true;  // the states are made (zero) on the next picture
  std::array<cv::Mat, 4> states;
  int stateWidth = 0, stateHeight = 0;  // the padded size the states fit

  // One run of the network on a padded NCHW picture: false when it gives
  // other shapes than a matting network of ours.
  bool run(const cv::Mat& blob, int paddedWidth, int paddedHeight, cv::Mat& matte, std::string& problem) {
    const auto shapes = background::StateShapes(paddedWidth, paddedHeight);
    if (reset || stateWidth != paddedWidth || stateHeight != paddedHeight) {
      // A padded size the states do not fit (the picture's proportions
      // changed) starts them again: the network takes no other shapes.
      for (int i = 0; i < 4; ++i) states[i] = cv::Mat(4, shapes[i].data(), CV_32F, cv::Scalar(0));
      stateWidth = paddedWidth;
      stateHeight = paddedHeight;
      reset = false;
    }
    net.setInput(blob, kInputs[0]);
    net.setInput(blob, kInputs[1]);
    for (int i = 0; i < 4; ++i) net.setInput(states[i], kInputs[2 + i]);
    std::vector<cv::Mat> outs;
    net.forward(outs, kOutputs);
    if (outs.size() != kOutputs.size() || !hasShape(outs[0], {1, 1, paddedHeight, paddedWidth})) {
      problem = "out1 的形状不对";
      return false;
    }
    for (int i = 0; i < 4; ++i)
      if (!hasShape(outs[1 + i], shapes[i])) {
        problem = std::string(kOutputs[1 + i]) + " 的形状不对";
        return false;
      }
    for (int i = 0; i < 4; ++i) states[i] = outs[1 + i].clone();
    matte = cv::Mat(paddedHeight, paddedWidth, CV_32F, outs[0].ptr<float>()).clone();
    return true;
  }
};

void CFrameGrabber::SegmentationDeleter::operator()(Segmentation* s) const { delete s; }

bool CFrameGrabber::InitHumanSegModel() {
  m_modelTried = true;
  const std::string path =
      m_modelPath.empty() ? background::BackgroundFolder() + "/" + background::kModelFile : m_modelPath;
  std::unique_ptr<Segmentation, SegmentationDeleter> seg(new Segmentation);
  std::string problem;
  try {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      problem = "没有模型文件";
    } else {
      seg->net = cv::dnn::readNetFromONNX(path);
      seg->net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
      seg->net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
      // The network runs on one processor thread, beside the encoder.
      cv::setNumThreads(1);
      const cv::Ptr<cv::dnn::Layer> input = seg->net.empty() ? nullptr : seg->net.getLayer(0);
      for (const char* name : kInputs)
        if (problem.empty() && (!input || input->outputNameToIndex(name) < 0))
          problem = std::string("缺少输入 ") + name;
      for (const cv::String& name : kOutputs)
        if (problem.empty() && seg->net.getLayerId(name) < 0) problem = "缺少输出 " + name;
      if (problem.empty()) {
        // One trial on a zero picture tells a model of other shapes.
        const int shape[] = {1, 3, kProbeHeight, kProbeWidth};
        const cv::Mat blob(4, shape, CV_32F, cv::Scalar(0));
        cv::Mat matte;
        seg->run(blob, kProbeWidth, kProbeHeight, matte, problem);
      }
    }
  } catch (const std::exception& e) {
    logLine("背景分割模型载入出错，虚拟背景不生效：" + path + ": " + e.what());
    if (m_host) m_host->ShowMessage("InitHumanSegModel 异常", e.what());
    return false;
  }
  if (!problem.empty()) {
    logLine("背景分割模型不可用（" + problem + "），虚拟背景不生效：" + path);
    return false;
  }
  logLine("背景分割模型已载入，在 CPU 上运行：" + path);
  seg->loaded = true;
  seg->reset = true;  // the trial's states are dropped
  sys::MutexLock g(m_segLock);
  m_seg = std::move(seg);
  return true;
}

bool CFrameGrabber::ModelLoaded() {
  sys::MutexLock g(m_segLock);
  return m_seg && m_seg->loaded;
}

void CFrameGrabber::ReleaseModel() {
  sys::MutexLock g(m_segLock);
  m_seg.reset();
}

void CFrameGrabber::ReplaceBackground(uint8_t* picture, int w, int h, int targetSize) {
  if (!picture || w <= 0 || h <= 0) return;
  sys::MutexLock g(m_segLock);
  if (!m_seg || !m_seg->loaded || m_background.Empty()) return;
  // The background at the picture's size, once per size.
  if (m_resizedWidth != w || m_resizedHeight != h || m_resized.size() != size_t(w) * h * 3) {
    background::ResizeBackground(m_background, w, h, m_resized);
    m_resizedWidth = w;
    m_resizedHeight = h;
  }
  const background::Size in = background::NetworkInputSize(w, h, targetSize);
  if (in.width <= 0 || in.height <= 0) return;
  cv::Mat matte;
  std::string problem;
  try {
    const cv::Mat source(h, w, CV_8UC3, picture);
    cv::Mat small, padded;
    cv::resize(source, small, cv::Size(in.width, in.height), 0, 0, cv::INTER_LINEAR);
    cv::cvtColor(small, small, cv::COLOR_BGR2RGB);
    const background::Padding px = background::PadTo16(in.width), py = background::PadTo16(in.height);
    cv::copyMakeBorder(small, padded, py.before, py.after, px.before, px.after, cv::BORDER_CONSTANT,
                       cv::Scalar::all(background::kPadValue));
    const cv::Mat blob =
        cv::dnn::blobFromImage(padded, 1.0 / 255.0, cv::Size(), cv::Scalar(), false, false, CV_32F);
    if (!m_seg->run(blob, padded.cols, padded.rows, matte, problem)) {
      logLine("背景分割模型的输出不对（" + problem + "），虚拟背景停止");
      m_seg->loaded = false;
      return;
    }
    // The matte, padding included, stretched over the whole picture.
    cv::resize(matte, matte, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
  } catch (const std::exception& e) {
    logLine(std::string("背景分割出错，虚拟背景停止：") + e.what());
    m_seg->loaded = false;
    return;
  }
  background::Composite(picture, m_resized.data(), matte.ptr<float>(), matte.step1(), w, h);
}

void CFrameGrabber::SetBackgroundImage(background::BgrPicture picture) {
  if (picture.Empty()) picture = {};
  sys::MutexLock g(m_segLock);
  m_background = std::move(picture);
  // The next picture makes its resized copy again.
  m_resized.clear();
  m_resizedWidth = m_resizedHeight = 0;
}

bool CFrameGrabber::LoadBackgroundImage(const std::string& path) {
  background::BgrPicture picture;
  if (!m_loader || path.empty() || !m_loader(path, picture) || picture.Empty()) return false;
  FreeBackground();
  SetBackgroundImage(std::move(picture));
  return true;
}

void CFrameGrabber::FreeBackground() { SetBackgroundImage({}); }

bool CFrameGrabber::HasBackground() {
  sys::MutexLock g(m_segLock);
  return !m_background.Empty();
}

std::vector<CFrameGrabber::StateProbe> CFrameGrabber::RecurrentStates() {
  sys::MutexLock g(m_segLock);
  std::vector<StateProbe> probes;
  if (!m_seg || m_seg->reset) return probes;
  for (const cv::Mat& s : m_seg->states) {
    StateProbe p;
    for (int i = 0; i < 4 && i < s.dims; ++i) p.shape[i] = s.size[i];
    p.first = s.empty() ? 0 : s.ptr<float>()[0];
    probes.push_back(p);
  }
  return probes;
}

void CFrameGrabber::replaceBackgroundStep(const std::string& path, uint8_t* picture, int w, int h) {
  if (!m_modelTried) InitHumanSegModel();
  if (!ModelLoaded()) return;
  // A grabber without a background (the camera was opened again) takes the
  // remembered one; a file that did not load is not read again each frame.
  if (!HasBackground() && !path.empty() && path != m_failedBackground && !LoadBackgroundImage(path)) {
    m_failedBackground = path;
    logLine("背景图片不能读取：" + path);
  }
  ReplaceBackground(picture, w, h, background::kTargetSize);
}
