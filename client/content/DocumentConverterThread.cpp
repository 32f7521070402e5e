#include "client/content/DocumentConverterThread.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "client/content/DocumentHost.h"
#include "client/content/PageImages.h"

namespace fs = std::filesystem;
using documents::DocType;

namespace {

office::DocumentKind kindOf(DocType t) {
  switch (t) {
    case DocType::Word:
      return office::DocumentKind::Word;
    case DocType::Excel:
      return office::DocumentKind::Excel;
    case DocType::PowerPoint:
      return office::DocumentKind::PowerPoint;
    default:
      return office::DocumentKind::Pdf;
  }
}

PageImage::Format formatOf(DocType t) {
  switch (t) {
    case DocType::Gif:
      return PageImage::Format::Gif;
    case DocType::Bmp:
      return PageImage::Format::Bmp;
    default:
      return PageImage::Format::Jpeg;
  }
}

// A page file written whole or not at all (a temporary name, then renamed).
bool writeFileAtomically(const fs::path& path, const std::vector<uint8_t>& bytes) {
  const fs::path temp = path.string() + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
      return false;
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) fs::remove(temp, ec);
  return !ec;
}

}  // namespace

DocumentConverterThread::DocumentConverterThread(Options options, PageImages& images, DocumentHost& host)
    : m_options(std::move(options)), m_images(images), m_host(host), m_converter(m_options.converter) {}

DocumentConverterThread::~DocumentConverterThread() {
  Stop();
  // The page files go with the view.
  std::error_code ec;
  if (!m_options.pageFolder.empty()) fs::remove_all(TmpFolder(), ec);
}

bool DocumentConverterThread::Start() {
  m_converter.SetStop(m_thread.Token());
  const bool started = m_thread.Start([this](sys::WorkerThread& self) { run(self); });
  // The token of the thread just started (Start makes a new one).
  m_converter.SetStop(m_thread.Token());
  return started;
}

void DocumentConverterThread::Post(int message, intptr_t wParam) {
  Request r;
  r.message = message;
  r.wParam = wParam;
  post(std::move(r));
}

void DocumentConverterThread::PostOpen(const std::string& path) {
  Request r;
  r.message = kOpen;
  r.path = path;
  post(std::move(r));
}

void DocumentConverterThread::PostSendImage(std::vector<uint8_t> image, bool jpeg) {
  Request r;
  r.message = kSendImage;
  r.image = std::move(image);
  r.jpeg = jpeg;
  post(std::move(r));
}

void DocumentConverterThread::post(Request r) {
  {
    sys::MutexLock guard(m_queueLock);
    if (m_quit) return;
    m_queue.push_back(std::move(r));
  }
  m_queueCond.NotifyAll();
}

void DocumentConverterThread::Stop() {
  if (!m_thread.Running()) return;
  Post(kQuit);
  // What runs now ends at once: a conversion or a page under way is given up.
  m_thread.RequestStop();
  m_queueCond.NotifyAll();
  m_thread.Join();
  stopThumbnailWorker();
  m_converter.Close();
}

std::string DocumentConverterThread::DisplayName() const {
  sys::MutexLock guard(m_nameLock);
  return m_displayName;
}

void DocumentConverterThread::run(sys::WorkerThread& self) {
  for (;;) {
    Request r;
    {
      sys::MutexLock guard(m_queueLock);
      m_queueCond.Wait(m_queueLock, self.Token(),
                       [this]() REQUIRES(m_queueLock) { return !m_queue.empty(); });
      if (self.StopRequested()) {
        // The owner is going: only the office layer is closed.
        r.message = kQuit;
      } else {
        r = std::move(m_queue.front());
        m_queue.pop_front();
      }
      if (r.message == kQuit) {
        m_quit = true;
        m_queue.clear();
      }
    }
    handle(r);
    if (r.message == kQuit) return;
  }
}

void DocumentConverterThread::handle(Request& r) {
  switch (r.message) {
    case kClose:
      return CloseDocument();
    case kShowPageFile:
      return ShowPageFile(static_cast<int>(r.wParam));
    case kReflashPpt:
      return OnReflashPpt();
    case kStartThumbnails:
      return StartThumbnailWorker();
    case kSendImage:
      return sendPage(r.image, r.jpeg);
    default:
      break;
  }
  sys::MutexLock view(m_viewLock);
  switch (r.message) {
    case kOpen:
      return OpenDocument(r.path);
    case kNextPage:
      return NextPage();
    case kPrevPage:
      return PrevPage();
    case kGotoPage:
    case kSelectPage:
      return GotoPage(static_cast<int>(r.wParam));
    case kRenderPage:
      // wParam: the page in the low 32 bits, the worker's generation above.
      return RenderPageFile(static_cast<int>(r.wParam & 0xFFFFFFFF), static_cast<int>(r.wParam >> 32));
    case kQuit:
      return QuitOffice();
    default:
      return;
  }
}

// --- Opening -------------------------------------------------------------------

void DocumentConverterThread::OpenDocument(const std::string& path) {
  // The last document's thumbnails and renderer end before anything of the
  // new one.
  stopThumbnailWorker();
  m_converter.Close();
  m_pageCount = 0;
  m_currentPage = 0;
  {
    sys::MutexLock image(m_images.lock);
    m_images.page.SetEnabled(false);
  }
  const DocType type = documents::TypeOf(documents::ExtensionOf(path));
  m_type = type;
  m_fileName = documents::FileNameOf(path);
  if (documents::IsOfficeOrPdf(type))
    openOfficeOrPdf(path);
  else if (documents::IsPicture(type))
    openPicture(path);
}

bool DocumentConverterThread::openOfficeOrPdf(const std::string& path) {
  const DocType type = m_type.load();
  ResetThumbnails(true);
  m_host.Progress(0);
  ShowOpeningMessage(m_fileName);
  m_host.Progress(1);
  const auto started = std::chrono::steady_clock::now();
  const auto status = m_converter.Open(path, documents::ExtensionOf(path), kindOf(type));
  m_host.Log("文档打开用时" +
             std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - started)
                                .count()) +
             "毫秒: " + m_fileName);
  if (status != office::DocumentConverter::Status::Ok) {
    m_host.Log("文档打不开: " + m_fileName + ": " + m_converter.Error());
    m_host.Progress(-1);
    using S = office::DocumentConverter::Status;
    switch (status) {
      case S::NoOffice:
        m_host.SetFileMsg(documents::kChooseByMenu);
        failOpen(documents::kWarning, type == DocType::Word         ? documents::kNoWord
                                      : type == DocType::PowerPoint ? documents::kNoPowerPoint
                                                                    : documents::kNoExcel);
        break;
      case S::TimedOut:
        failOpen(documents::kNote, documents::kTimedOut + m_fileName);
        break;
      case S::BadPdf:
        failOpen(documents::kNote, type == DocType::Pdf ? std::string(documents::kBadPdf)
                                                        : documents::kCannotOpen + m_fileName);
        break;
      default:
        failOpen(documents::kNote, documents::kCannotOpen + m_fileName);
        break;
    }
    return false;
  }
  m_host.Progress(2);
  m_pageCount = m_converter.PageCount();
  m_currentPage = 1;
  showPage(1, true);
  m_host.Progress(3);
  m_host.Progress(-1);
  ShowFileName(m_fileName);
  UpdatePageStatus();
  m_host.DocumentOpened();
  return true;
}

void DocumentConverterThread::openPicture(const std::string& path) {
  const DocType type = m_type.load();
  ResetThumbnails(false);
  ShowOpeningMessage(m_fileName);
  std::vector<uint8_t> encoded;
  bool jpeg = true;
  bool loaded = false;
  {
    sys::MutexLock image(m_images.lock);
    PageImage& page = m_images.page;
    page.SetEnabled(true);
    loaded = page.LoadFile(path, formatOf(type));
    if (loaded) {
      m_images.ApplyZoom();
      // GIF goes as GIF (kind 12); JPEG and BMP as JPEG.
      jpeg = type != DocType::Gif;
      encoded = page.Encode(jpeg ? PageImage::Format::Jpeg : PageImage::Format::Gif);
    } else {
      page.SetEnabled(false);
    }
  }
  if (!loaded || encoded.empty()) {
    m_host.Log("图片打不开: " + m_fileName);
    failOpen(documents::kNote, documents::kCannotOpen + m_fileName);
    return;
  }
  m_host.InvalidateCanvas();
  sendPage(encoded, jpeg);
  ShowFileName(m_fileName);
}

void DocumentConverterThread::failOpen(const std::string& caption, const std::string& text) {
  m_host.ShowMessage(caption, text);
  // Closed as a failed start closes it: one empty page to the room.
  Post(kClose);
}

// --- Pages ---------------------------------------------------------------------

bool DocumentConverterThread::showPage(int page, bool send) {
  std::vector<uint8_t> drawn;
  if (!m_converter.RenderPage(page, kDpi, drawn)) {
    m_host.Log("第" + std::to_string(page) + "页没有画出: " + m_converter.Error());
    return false;
  }
  std::vector<uint8_t> encoded;
  bool jpeg = true;
  if (!loadPage(drawn, DocType::Jpeg, encoded, jpeg)) return false;
  m_host.InvalidateCanvas();
  if (send) sendPage(encoded, jpeg);
  return true;
}

bool DocumentConverterThread::loadPage(std::span<const uint8_t> bytes, DocType format,
                                       std::vector<uint8_t>& encoded, bool& jpeg) {
  sys::MutexLock image(m_images.lock);
  PageImage& page = m_images.page;
  page.SetEnabled(true);
  if (!page.Decode(bytes, formatOf(format))) {
    page.SetEnabled(false);
    return false;
  }
  m_images.ApplyZoom();
  jpeg = format != DocType::Gif;
  encoded = page.Encode(jpeg ? PageImage::Format::Jpeg : PageImage::Format::Gif);
  return !encoded.empty();
}

void DocumentConverterThread::sendPage(const std::vector<uint8_t>& encoded, bool jpeg) {
  m_host.SendSharedImage(encoded, jpeg);
}

void DocumentConverterThread::NextPage() {
  if (!documents::IsOfficeOrPdf(m_type.load()) || m_currentPage >= m_pageCount) return;
  GotoPage(m_currentPage + 1);
}

void DocumentConverterThread::PrevPage() {
  if (!documents::IsOfficeOrPdf(m_type.load()) || m_currentPage < 2) return;
  GotoPage(m_currentPage - 1);
}

void DocumentConverterThread::GotoPage(int page) {
  if (!documents::IsOfficeOrPdf(m_type.load()) || page < 1 || page > m_pageCount) return;
  if (showPage(page, true)) m_currentPage = page;
  UpdatePageStatus();
}

void DocumentConverterThread::OnReflashPpt() {
  m_host.Log("WM_REFLASH_PPT");
  sys::MutexLock view(m_viewLock);
  if (m_type.load() != DocType::PowerPoint || m_currentPage < 1) return;
  // The current slide again, zoomed, without sending it.
  showPage(m_currentPage, false);
}

void DocumentConverterThread::RenderPageFile(int page, int generation) {
  // A request of a worker that has since ended is not answered.
  if (generation != m_thumbnailGeneration.load()) return;
  if (!documents::IsOfficeOrPdf(m_type.load())) return;
  std::vector<uint8_t> drawn;
  std::error_code ec;
  fs::create_directories(TmpFolder(), ec);
  if (page < 1 || page > m_pageCount || !m_converter.RenderPage(page, kDpi, drawn) ||
      !writeFileAtomically(fs::path(TmpFolder()) / (std::to_string(page) + ".jpg"), drawn)) {
    m_pageFileState = 2;
    return;
  }
  m_pageFileState = 1;
}

void DocumentConverterThread::ShowPageFile(int page) {
  if (!documents::IsOfficeOrPdf(m_type.load()) || page < 1 || page > m_pageCount) return;
  m_currentPage = page;
  UpdatePageStatus();
  std::vector<uint8_t> encoded;
  bool jpeg = true;
  bool loaded = false;
  {
    sys::MutexLock image(m_images.lock);
    PageImage& p = m_images.page;
    p.SetEnabled(true);
    loaded = p.LoadFile(TmpFolder() + "/" + std::to_string(page) + ".jpg", PageImage::Format::Jpeg);
    if (loaded) {
      m_images.ApplyZoom();
      encoded = p.Encode(PageImage::Format::Jpeg);
    }
  }
  if (!loaded) return;
  m_host.InvalidateCanvas();
  sendPage(encoded, jpeg);
}

// --- Closing -------------------------------------------------------------------

void DocumentConverterThread::CloseDocument() {
  stopThumbnailWorker();
  {
    sys::MutexLock image(m_images.lock);
    m_images.page.Clear();
    m_images.page.SetEnabled(false);
  }
  m_host.ClearSharedImage();
  // Every member clears its page and its whiteboard.
  m_host.SendSharedImage({}, false);
  m_host.SetFileMsg(documents::kChooseByMenu);
  m_host.SetPageCombos(0, 0);
  m_host.ClearWhiteboard();
  m_host.InvalidateCanvas();
  m_type = DocType::None;
  m_converter.Close();
  ResetThumbnails(false);
}

void DocumentConverterThread::QuitOffice() {
  stopThumbnailWorker();
  m_converter.Close();
}

// --- The thumbnail worker -------------------------------------------------------

void DocumentConverterThread::StartThumbnailWorker() {
  stopThumbnailWorker();
  const int generation = ++m_thumbnailGeneration;
  m_thumbnails.Start([this, generation](sys::WorkerThread& self) { thumbnailWorker(self, generation); });
}

void DocumentConverterThread::stopThumbnailWorker() {
  // The worker waits on its stop event: it ends at once.
  ++m_thumbnailGeneration;
  m_thumbnails.Stop();
}

void DocumentConverterThread::thumbnailWorker(sys::WorkerThread& self, int generation) {
  if (self.StopRequested()) return;
  const int count = m_pageCount.load();
  m_host.AddThumbnail(-1);
  for (int i = 1; i <= count; ++i) {
    if (self.StopRequested()) return;
    m_pageFileState = 0;
    Post(kRenderPage, static_cast<intptr_t>((int64_t(generation) << 32) | uint32_t(i)));
    while (m_pageFileState.load() == 0)
      if (self.WaitStop(m_options.thumbnailPoll)) return;
    if (m_pageFileState.load() == 2) return;
    if (self.StopRequested()) return;
    m_host.AddThumbnail(i);
  }
}

// --- Texts ---------------------------------------------------------------------

void DocumentConverterThread::UpdatePageStatus() {
  m_host.SetFileMsg(documents::PageStatus(m_pageCount, m_currentPage, DisplayName()));
  m_host.InvalidateCanvas();
  m_host.SetPageCombos(m_pageCount, m_currentPage);
}

void DocumentConverterThread::ShowOpeningMessage(const std::string& name) {
  {
    sys::MutexLock guard(m_nameLock);
    m_displayName = name;
  }
  m_host.SetFileMsg(documents::OpeningMessage(name));
}

void DocumentConverterThread::ShowFileName(const std::string& name) {
  m_host.SetFileMsg(documents::FileNameMessage(name));
}

void DocumentConverterThread::ResetThumbnails(bool show) {
  std::error_code ec;
  if (!m_options.pageFolder.empty()) fs::remove_all(TmpFolder(), ec);
  m_host.ShowThumbnails(show);
}
