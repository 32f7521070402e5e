#include "office/DocumentConverter.h"

namespace office {

DocumentConverter::DocumentConverter(Options options)
    : m_office(std::move(options.office)), m_renderer(std::move(options.renderer)) {}

DocumentConverter::Status DocumentConverter::Open(const std::string& path, const std::string& ext,
                                                  DocumentKind kind) {
  Close();
  m_error.clear();
  std::string pdf = path;
  if (kind != DocumentKind::Pdf) {
    switch (m_office.ToPdf(path, ext, kind == DocumentKind::Excel, pdf, m_error, m_stop)) {
      case OfficeConversion::Status::Ok:
        break;
      case OfficeConversion::Status::NoOffice:
        return Status::NoOffice;
      case OfficeConversion::Status::TimedOut:
        return Status::TimedOut;
      case OfficeConversion::Status::Failed:
        return Status::Unconvertible;
    }
  }
  const PageRenderer::Status s = m_renderer.Open(pdf);
  if (s == PageRenderer::Status::Ok) return Status::Ok;
  m_error = m_renderer.Error();
  return s == PageRenderer::Status::TimedOut ? Status::TimedOut : Status::BadPdf;
}

bool DocumentConverter::RenderPage(int page, int dpi, std::vector<uint8_t>& jpeg) {
  if (m_renderer.RenderPage(page, dpi, jpeg) == PageRenderer::Status::Ok) return true;
  m_error = m_renderer.Error();
  return false;
}

void DocumentConverter::Close() { m_renderer.Close(); }

}  // namespace office
