// tandora-pages: the renderer of one PDF for the client (PagesProtocol.h).
// It reads requests from its standard input until that ends and draws pages
// with poppler; whatever a hostile PDF does to poppler ends this program
// only, and the client's time-out ends it when it stalls.
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "image/ImageCodec.h"
#include "office/PagesProtocol.h"

namespace {

namespace pages = office::pages;

void quiet(const std::string&, void*) {}

bool writeAll(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(1, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

bool answer(char status, const void* data, size_t size) {
  uint8_t head[5];
  head[0] = static_cast<uint8_t>(status);
  const uint32_t length = static_cast<uint32_t>(size);
  std::memcpy(head + 1, &length, 4);
  return writeAll(head, sizeof head) && (size == 0 || writeAll(data, size));
}

bool answerText(char status, const std::string& text) { return answer(status, text.data(), text.size()); }

// A page as 24-bit BGR rows for the JPEG layer.
bool render(poppler::document& doc, int index, double dpi, std::vector<uint8_t>& jpeg) {
  std::unique_ptr<poppler::page> page(doc.create_page(index));
  if (!page) return false;
  const poppler::rectf box = page->page_rect();
  const double effective = pages::EffectiveDpi(box.width(), box.height(), dpi);
  poppler::page_renderer renderer;
  renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing |
                            poppler::page_renderer::text_hinting);
  renderer.set_image_format(poppler::image::format_bgr24);
  renderer.set_paper_color(0xffffffff);
  poppler::image picture = renderer.render_page(page.get(), effective, effective);
  if (!picture.is_valid() || picture.width() <= 0 || picture.height() <= 0) return false;
  if (picture.format() != poppler::image::format_bgr24) picture = picture.copy();
  if (picture.format() != poppler::image::format_bgr24) return false;
  return image::EncodeJpeg(reinterpret_cast<const uint8_t*>(picture.const_data()), picture.width(),
                           picture.height(), picture.bytes_per_row(), false, pages::kJpegQuality, jpeg)
      .ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tandora-pages FILE.pdf\n");
    return 2;
  }
  poppler::set_debug_error_function(quiet, nullptr);
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(argv[1]));
  const char* problem = nullptr;
  if (!doc)
    problem = pages::kCannotOpen;
  else if (doc->is_locked())
    problem = pages::kLocked;
  else if (doc->pages() <= 0)
    problem = pages::kNoPages;

  std::string line;
  while (std::getline(std::cin, line)) {
    if (problem) {
      if (!answerText(pages::kError, problem)) return 1;
      continue;
    }
    char word[16] = {};
    int page = 0, dpi = 0;
    const int fields = std::sscanf(line.c_str(), "%15s %d %d", word, &page, &dpi);
    const int count = doc->pages();
    bool ok = true;
    if (fields >= 1 && std::strcmp(word, "info") == 0) {
      ok = answerText(pages::kOk, std::to_string(count));
    } else if (fields == 2 && std::strcmp(word, "size") == 0 && page >= 1 && page <= count) {
      std::unique_ptr<poppler::page> p(doc->create_page(page - 1));
      if (!p) {
        ok = answerText(pages::kError, pages::kRenderFailed);
      } else {
        const poppler::rectf box = p->page_rect();
        char text[64];
        std::snprintf(text, sizeof text, "%.3f %.3f", box.width(), box.height());
        ok = answerText(pages::kOk, text);
      }
    } else if (fields == 3 && std::strcmp(word, "render") == 0 && page >= 1 && page <= count && dpi >= 1 &&
               dpi <= 1200) {
      std::vector<uint8_t> jpeg;
      ok = render(*doc, page - 1, dpi, jpeg) ? answer(pages::kOk, jpeg.data(), jpeg.size())
                                             : answerText(pages::kError, pages::kRenderFailed);
    } else {
      ok = answerText(pages::kError, pages::kBadRequest);
    }
    if (!ok) return 1;
  }
  return 0;
}
