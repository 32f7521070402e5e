// The document side of the office view: the whiteboard's page and document
// messages, the context menu, the page drawn under the board, the zoom,
// the paste, and the pages other members send. What is slow goes to the
// converter thread; what touches widgets stays on (or is posted to) the
// window thread.
#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QThread>

#include "client/content/CVideoConferenceOfficeView.h"
#include "client/content/CWhiteboardHost.h"
#include "client/content/DocumentFrame.h"
#include "client/content/DocumentRules.h"
#include "slate/Slate.h"

namespace {

constexpr int kFirstMenuId = 19012;
constexpr int kFrameColour = 0xB0B0B0;
constexpr int kFrameWidth = 12;
// The layout models of the menu's three entries.
constexpr int kDocumentFullScreen = 110, kVideoMode = 109, kDefaultMode = 101;

}  // namespace

template <typename F>
void CVideoConferenceOfficeView::onWindowThread(F&& call) {
  if (QThread::currentThread() == thread()) {
    call();
    return;
  }
  // Dropped with the view when it goes first.
  QMetaObject::invokeMethod(this, std::forward<F>(call), Qt::QueuedConnection);
}

bool CVideoConferenceOfficeView::EnableDocuments(DocumentFrame& frame,
                                                 DocumentConverterThread::Options options) {
  if (m_converter) return true;
  m_frame = &frame;
  m_screenWidth = frame.ScreenWidth();
  DocumentHost& host = *this;
  m_converter = std::make_unique<DocumentConverterThread>(std::move(options), m_images, host);
  if (!m_converter->Start()) {
    m_converter.reset();
    return false;
  }
  registerDocumentHandlers();
  return true;
}

void CVideoConferenceOfficeView::StopConverter() {
  if (m_converter) m_converter->Stop();
}

void CVideoConferenceOfficeView::registerDocumentHandlers() {
  auto simple = [this](int message, std::function<void()> run) {
    SetHandler(message, [run = std::move(run)](SlateHostEvent&) -> intptr_t {
      run();
      return 1;
    });
  };
  using C = DocumentConverterThread;
  simple(kSlateCapture, [this] { m_frame->OpenRegionCapture(); });
  simple(kSlatePaste, [this] { PasteFromClipboard(); });
  simple(kSlateOpenDocument, [this] { openWithDialog(documents::kAllFilter, false); });
  simple(kSlateOpenWord, [this] { openWithDialog(documents::kWordFilter, false); });
  simple(kSlateOpenPowerPoint, [this] { openWithDialog(documents::kPowerPointFilter, false); });
  simple(kSlateOpenExcel, [this] { openWithDialog(documents::kExcelFilter, false); });
  simple(kSlateDocCapture, [this] { openWithDialog(documents::kTwoWordFilter, false); });
  simple(kSlateDocPaste, [this] { openWithDialog(documents::kPictureFilter, false); });
  simple(kSlateNextPage, [this] { m_converter->Post(C::kNextPage); });
  simple(kSlatePrevPage, [this] { m_converter->Post(C::kPrevPage); });
  simple(kSlateCloseDocument, [this] { m_converter->Post(C::kClose); });
  SetHandler(kSlatePaintPage, [this](SlateHostEvent& e) -> intptr_t {
    auto* painter = reinterpret_cast<QPainter*>(e.wParam);
    auto* canvas = reinterpret_cast<const SlateRect*>(e.lParam);
    if (painter && canvas) DrawPage(*painter, *canvas);
    return 1;
  });
  SetHandler(kSlateZoom,
             [this](SlateHostEvent& e) -> intptr_t { return OnZoom(static_cast<int>(e.wParam)); });
  SetHandler(kSlateGotoPage, [this](SlateHostEvent& e) -> intptr_t {
    m_converter->Post(C::kSelectPage, e.wParam);
    return 1;
  });
  SetHandler(kSlateThumbnailClicked, [this](SlateHostEvent& e) -> intptr_t {
    m_converter->Post(C::kShowPageFile, e.wParam);
    return 1;
  });
  SetHandler(kSlateRightButtonUp, [this](SlateHostEvent&) -> intptr_t {
    ShowContextMenu(QCursor::pos());
    return 1;
  });
}

void CVideoConferenceOfficeView::contextMenuEvent(QContextMenuEvent*) {
  if (m_converter) ShowContextMenu(QCursor::pos());
}

void CVideoConferenceOfficeView::openWithDialog(const char* mfcFilter, bool checkType) {
  m_frame->ChooseFile(documents::QtFilter(mfcFilter), [this, checkType, guard = QPointer<QObject>(this)](
                                                          const std::string& path) {
    if (!guard || path.empty() || !m_converter) return;
    if (checkType && documents::TypeOf(documents::ExtensionOf(path)) == documents::DocType::None) {
      m_frame->AppendChatText(documents::kUnsupported);
      return;
    }
    m_converter->PostOpen(path);
  });
}

// --- The context menu ----------------------------------------------------------

QMenu* CVideoConferenceOfficeView::ShowContextMenu(const QPoint& global) {
  if (!m_converter) return nullptr;
  if (!m_menu) {
    m_menu = new QMenu(this);
    QObject::connect(m_menu, &QMenu::triggered, this, [this](QAction* action) {
      const int index = action->data().toInt() - kFirstMenuId;
      if (index >= 0 && size_t(index) < m_menuTexts.size() && !m_menuTexts[size_t(index)].empty())
        DoMenuCommand(m_menuTexts[size_t(index)]);
    });
  }
  m_menu->clear();
  m_menuTexts.clear();
  auto add = [this](const char* text, bool checked = false, bool checkable = false) {
    QAction* action = m_menu->addAction(QString::fromUtf8(text));
    action->setData(kFirstMenuId + static_cast<int>(m_menuTexts.size()));
    action->setCheckable(checkable);
    action->setChecked(checked);
    m_menuTexts.emplace_back(text);
  };
  add("打开文件");
  add("下一页");
  add("上一页");
  add("文档转到");
  add("文档全屏");
  add("视频模式");
  add("默认模式");
  if (m_frame->IsChairman()) add("互动注释", m_frame->AnnotationOn(), true);
  add("关闭文档");
  m_menu->popup(global);
  return m_menu;
}

void CVideoConferenceOfficeView::DoMenuCommand(const std::string& text) {
  if (!m_converter) return;
  using C = DocumentConverterThread;
  auto model = [this](int wanted) {
    if (m_frame->LayoutModel() != wanted) m_frame->ApplyLayoutModel(wanted);
  };
  if (text == "打开文件") {
    m_frame->LeaveFullScreen();
    openWithDialog(documents::kAllFilter, true);
  } else if (text == "下一页") {
    m_converter->Post(C::kNextPage);
  } else if (text == "上一页") {
    m_converter->Post(C::kPrevPage);
  } else if (text == "关闭文档") {
    m_converter->Post(C::kClose);
  } else if (text == "文档转到") {
    m_frame->AskPage([this, guard = QPointer<QObject>(this)](int page) {
      if (guard && m_converter) m_converter->Post(C::kGotoPage, page);
    });
  } else if (text == "文档全屏") {
    model(kDocumentFullScreen);
  } else if (text == "视频模式") {
    model(kVideoMode);
  } else if (text == "默认模式") {
    model(kDefaultMode);
  } else if (text == "互动注释") {
    m_frame->ToggleAnnotation();
  }
}

// --- Painting, zoom, paste -----------------------------------------------------

void CVideoConferenceOfficeView::DrawPage(QPainter& painter, const SlateRect&) {
  sys::MutexLock guard(m_images.lock);
  const PageImage& page = m_images.page;
  const int w = page.Width(), h = page.Height();
  const int m = documents::PageMargin(m_screenWidth, w);
  if (m == 50 && w <= 0) return;
  if (page.Enabled() && !page.IsNull()) {
    painter.save();
    QPen pen{QColor::fromRgb(kFrameColour)};
    pen.setWidth(kFrameWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const int right = 200 + w + 2 * (m + 12), bottom = h + 2 * (m + 12);
    const QPoint corners[] = {{200, 0}, {right, 0}, {right, bottom}, {200, bottom}};
    painter.drawPolygon(corners, 4);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(212 + m, 12 + m, w, h), page.Picture());
    painter.restore();
  }
}

intptr_t CVideoConferenceOfficeView::OnZoom(int entry) {
  std::vector<uint8_t> encoded;
  bool jpeg = true;
  {
    sys::MutexLock guard(m_images.lock);
    if (m_images.page.IsNull() && !m_images.hasUnscaled) return 0;
    encoded = m_images.Zoom(PageImages::ZoomFactor(entry), jpeg);
  }
  InvalidateCanvas();
  if (!m_frame->DocumentsAllowed() || encoded.empty()) return 0;
  // Sending waits for the screen connection: the converter thread does it.
  m_converter->PostSendImage(std::move(encoded), jpeg);
  return 1;
}

bool CVideoConferenceOfficeView::PasteFromClipboard() {
  if (!m_converter) return false;
  const QImage picture = QGuiApplication::clipboard()->image();
  if (picture.isNull()) return false;
  std::vector<uint8_t> jpeg;
  {
    sys::MutexLock guard(m_images.lock);
    m_images.page.SetEnabled(true);
    m_images.page.FromQImage(picture, PageImage::Format::Bmp);
    m_images.hasUnscaled = false;
    jpeg = m_images.page.Encode(PageImage::Format::Jpeg);
  }
  InvalidateCanvas();
  if (jpeg.empty()) return false;
  m_converter->PostSendImage(std::move(jpeg), true);
  return true;
}

void CVideoConferenceOfficeView::SetPagePicture(const QImage& picture) {
  {
    sys::MutexLock guard(m_images.lock);
    m_images.page.SetEnabled(true);
    m_images.page.FromQImage(picture, PageImage::Format::Jpeg);
    m_images.hasUnscaled = false;
  }
  InvalidateCanvas();
}

void CVideoConferenceOfficeView::HidePage() {
  {
    sys::MutexLock guard(m_images.lock);
    m_images.page.SetEnabled(false);
  }
  InvalidateCanvas();
}

void CVideoConferenceOfficeView::ShowWhiteboard() {
  if (QWidget* frame = m_host.Frame()) {
    frame->showNormal();
    frame->showMaximized();
  }
  m_host.FitFrame();
}

// --- Pages of other members (the file-channel thread) ----------------------------

void CVideoConferenceOfficeView::ShowPageImage(std::span<const uint8_t> image, bool jpeg) {
  bool shown = false;
  {
    sys::MutexLock guard(m_images.lock);
    PageImage decoded;
    shown = decoded.Decode(image, jpeg ? PageImage::Format::Jpeg : PageImage::Format::Gif);
    if (shown) {
      decoded.SetEnabled(true);
      m_images.page = std::move(decoded);
      // A later zoom starts from this page, not from an earlier one.
      m_images.hasUnscaled = false;
    }
  }
  if (!shown) {
    if (m_frame) m_frame->Log("收到的页面图像无法解码, 已丢弃 (" + std::to_string(image.size()) + "字节)");
    return;
  }
  InvalidateCanvas();
}

void CVideoConferenceOfficeView::ClearPage() {
  {
    sys::MutexLock guard(m_images.lock);
    m_images.page.SetEnabled(false);
  }
  m_host.ClearView();
  InvalidateCanvas();
}

// --- DocumentHost ----------------------------------------------------------------

bool CVideoConferenceOfficeView::SendSharedImage(std::span<const uint8_t> image, bool jpeg) {
  return m_frame->SendSharedImage(image, jpeg);
}

void CVideoConferenceOfficeView::ClearSharedImage() { m_frame->ClearSharedImage(); }

void CVideoConferenceOfficeView::InvalidateCanvas() {
  onWindowThread([this] { m_host.InvalidateCanvas(); });
}

void CVideoConferenceOfficeView::SetFileMsg(const std::string& text) { m_host.SetFileMsg(text); }

void CVideoConferenceOfficeView::SetPageCombos(int pageCount, int currentPage) {
  onWindowThread([this, pageCount, currentPage] {
    m_host.SetFilePageNumberCombox(pageCount);
    if (currentPage > 0) m_host.SetFilePageCurCombox(currentPage);
  });
}

void CVideoConferenceOfficeView::ShowThumbnails(bool show) {
  onWindowThread([this, show] { m_host.ShowThumbnails(show); });
}

void CVideoConferenceOfficeView::AddThumbnail(int page) {
  onWindowThread([this, page] { m_host.SetThumPIC(page); });
}

void CVideoConferenceOfficeView::ClearWhiteboard() { m_host.ClearView(); }

void CVideoConferenceOfficeView::Progress(int step) { m_frame->Progress(step); }

void CVideoConferenceOfficeView::ShowMessage(const std::string& caption, const std::string& text) {
  m_frame->ShowMessage(caption, text);
}

void CVideoConferenceOfficeView::DocumentOpened() {
  onWindowThread([this] {
    if (m_converter) m_converter->Post(DocumentConverterThread::kStartThumbnails);
  });
}

void CVideoConferenceOfficeView::Log(const std::string& text) {
  if (m_frame) m_frame->Log(text);
}
