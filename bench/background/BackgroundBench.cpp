// background_bench --test-model PATH [--model PATH] [--frames N]: the cost
// of one 1280x720 BGR camera picture through the grabber's whole background
// replacement (resize, pad, blob, forward, matte resize, composite) with the
// tests' model, and with a user's matting model when one is given; beside a
// plain OpenCV pipeline on the same pictures (a Gaussian blur of the picture
// and an alpha composite with a fixed mask, the usual cheap background
// effect) and the composite alone. Mean and p95 ms per frame, frames per
// second on one core, and the ratios to the plain pipeline.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numeric>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "client/media/video/BackgroundReplacement.h"
#include "client/media/video/CFrameGrabber.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1280, kHeight = 720;

// A green rectangle moving over blue with some grain, per frame.
std::vector<uint8_t> cameraPicture(int index) {
  std::vector<uint8_t> p(size_t(kWidth) * kHeight * 3);
  uint32_t seed = 12345u + index;
  const int left = 200 + (index * 7) % 600;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int grain = int(seed >> 28);
      uint8_t* px = &p[(size_t(y) * kWidth + x) * 3];
      const bool person = x >= left && x < left + 360 && y >= 120 && y < 680;
      px[0] = uint8_t(person ? grain : 220 + grain);
      px[1] = uint8_t(person ? 210 + grain : 30 + grain);
      px[2] = uint8_t(20 + grain);
    }
  return p;
}

struct Figures {
  std::string name;
  double mean = 0, p95 = 0;
};

Figures measure(const std::string& name, int frames, const std::vector<std::vector<uint8_t>>& pictures,
                const std::function<void(uint8_t*)>& step) {
  std::vector<double> ms;
  std::vector<uint8_t> work;
  for (int i = 0; i < frames + 5; ++i) {
    work = pictures[size_t(i) % pictures.size()];
    const auto t0 = Clock::now();
    step(work.data());
    const double d = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (i >= 5) ms.push_back(d);  // the first frames warm the caches
  }
  std::sort(ms.begin(), ms.end());
  Figures f{name};
  f.mean = std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size();
  f.p95 = ms[std::min(ms.size() - 1, size_t(ms.size() * 0.95))];
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  std::string testModel, userModel;
  int frames = 200;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--test-model") && i + 1 < argc)
      testModel = argv[++i];
    else if (!std::strcmp(argv[i], "--model") && i + 1 < argc)
      userModel = argv[++i];
    else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
      frames = std::max(10, std::atoi(argv[++i]));
    else {
      std::fprintf(stderr, "usage: background_bench --test-model PATH [--model PATH] [--frames N]\n");
      return 2;
    }
  }
  cv::setNumThreads(1);
  std::vector<std::vector<uint8_t>> pictures;
  for (int i = 0; i < 16; ++i) pictures.push_back(cameraPicture(i));
  background::BgrPicture backdrop{std::vector<uint8_t>(size_t(kWidth) * kHeight * 3), kWidth, kHeight};
  for (size_t i = 0; i < backdrop.pixels.size(); ++i) backdrop.pixels[i] = uint8_t((i * 7) % 251);

  std::vector<Figures> rows;
  auto replacement = [&](const std::string& name, const std::string& path) {
    CFrameGrabber grabber;
    grabber.SetModelPath(path);
    if (!grabber.InitHumanSegModel()) {
      std::fprintf(stderr, "%s does not load\n", path.c_str());
      return false;
    }
    grabber.SetBackgroundImage(backdrop);
    rows.push_back(measure(name, frames, pictures, [&](uint8_t* p) {
      grabber.ReplaceBackground(p, kWidth, kHeight, background::kTargetSize);
    }));
    return true;
  };
  if (testModel.empty() || !replacement("replacement, tests' model (pipeline overhead)", testModel)) return 1;
  if (!userModel.empty()) replacement("replacement, user's model", userModel);

  // The plain pipeline: blur the picture, blend it behind a fixed mask.
  cv::Mat mask(kHeight, kWidth, CV_32F, cv::Scalar(0));
  cv::ellipse(mask, cv::Point(kWidth / 2, kHeight / 2 + 100), cv::Size(220, 330), 0, 0, 360, cv::Scalar(1),
              -1);
  cv::GaussianBlur(mask, mask, cv::Size(31, 31), 0);
  const cv::Mat inverse = 1.0 - mask;
  rows.push_back(measure("OpenCV blur + alpha composite", frames, pictures, [&](uint8_t* p) {
    cv::Mat picture(kHeight, kWidth, CV_8UC3, p), blurred, out;
    cv::GaussianBlur(picture, blurred, cv::Size(0, 0), 8);
    cv::blendLinear(picture, blurred, mask, inverse, out);
    out.copyTo(picture);
  }));
  // The composite alone: the replacement's own blend with a fixed matte.
  std::vector<uint8_t> resized;
  background::ResizeBackground(backdrop, kWidth, kHeight, resized);
  // A matte of the same spread as the mask's: (m - 0.3) x 2 is the mask.
  const cv::Mat matte = mask * 0.5 + 0.3;
  rows.push_back(measure("composite alone (fixed matte)", frames, pictures, [&](uint8_t* p) {
    background::Composite(p, resized.data(), matte.ptr<float>(), matte.step1(), kWidth, kHeight);
  }));

  const double plain = rows[rows.size() - 2].mean;
  std::printf("1280x720 BGR, %d frames per row, one thread\n", frames);
  std::printf("%-48s %9s %9s %9s %9s\n", "", "mean ms", "p95 ms", "fps", "x plain");
  for (const Figures& f : rows)
    std::printf("%-48s %9.2f %9.2f %9.1f %9.2f\n", f.name.c_str(), f.mean, f.p95, 1000.0 / f.mean,
                f.mean / plain);
  std::printf(
      "The tests' model is a 1x1 convolution and four additions: its row is the pipeline's own cost\n"
      "(resize, pad, blob, forward, matte resize, composite), not a real matting network's.\n");
  return 0;
}
