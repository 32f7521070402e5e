// A shared document as the converter thread opens it: Word, Excel and
// PowerPoint files become a PDF through LibreOffice (OfficeConversion), a
// PDF is taken as it is, and the pages are drawn by the document's renderer
// (PageRenderer). Page counts come from the PDF. One document at a time;
// opening the next closes the last.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "office/OfficeConversion.h"
#include "office/PageRenderer.h"

namespace office {

enum class DocumentKind { Word, Excel, PowerPoint, Pdf };

class DocumentConverter {
 public:
  struct Options {
    OfficeConversion::Options office;
    PageRenderer::Options renderer;
  };
  enum class Status {
    Ok,
    NoOffice,       // no soffice to convert with
    Unconvertible,  // LibreOffice made no PDF of it
    TimedOut,       // the conversion or the renderer ran out of time
    BadPdf,         // the PDF does not open, is locked or has no pages
  };

  explicit DocumentConverter(Options options);

  Status Open(const std::string& path, const std::string& ext, DocumentKind kind);
  int PageCount() const { return m_renderer.PageCount(); }
  bool RenderPage(int page, int dpi, std::vector<uint8_t>& jpeg);
  void Close();
  // Ends a conversion or a request under way when asked.
  void SetStop(std::stop_token stop) {
    m_stop = stop;
    m_renderer.SetStop(std::move(stop));
  }
  const std::string& Error() const { return m_error; }
  // The private folder of the conversions, and the process groups of the
  // last conversion and of the renderer (tests look for leftovers).
  const std::string& Folder() const { return m_office.Folder(); }
  pid_t ConversionGroup() const { return m_office.LastGroup(); }
  pid_t RendererGroup() const { return m_renderer.Group(); }

 private:
  OfficeConversion m_office;
  PageRenderer m_renderer;
  std::string m_error;
  std::stop_token m_stop;
};

}  // namespace office
