// The tab "电子白板": the whiteboard's frame fills it. The shell loads the
// whiteboard when it makes the tab (else its first show does), a size
// change resizes the frame, and the library's host messages come to it by
// number (the scroll position while the own right to share documents is
// on).
//
// Its document side (CVideoConferenceOfficeView_Documents.cpp), once the
// window enables it: the page of a shared document or picture painted as
// the canvas's background (15009), the page and document messages of the
// whiteboard (14900-15013) and its context menu, the zoom, the paste of a
// clipboard picture, and the pages other members send. The slow steps run
// on the view's converter thread; the page state is PageImages, under its
// image lock (docs/client-threads.md).
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/content/DocumentConverterThread.h"
#include "client/content/DocumentHost.h"
#include "client/content/PageImages.h"
#include "client/content/ProgramContent.h"

class CWhiteboardHost;
class DocumentFrame;
class QMenu;
class QPainter;
class SlateHostEvent;
struct SlateRect;

class CVideoConferenceOfficeView : public QWidget, public PagePart, private DocumentHost {
 public:
  explicit CVideoConferenceOfficeView(CWhiteboardHost& host, QWidget* parent = nullptr);
  ~CVideoConferenceOfficeView() override;

  // A host message's handler by its number (later parts add theirs).
  using Handler = std::function<intptr_t(SlateHostEvent&)>;
  void SetHandler(int message, Handler handler) { m_handlers[message] = std::move(handler); }
  // Loads the whiteboard now if it is not yet loaded.
  void InitialUpdate();

  // --- Documents (CVideoConferenceOfficeView_Documents.cpp).
  // Starts the converter thread and takes the document messages; false
  // when the thread does not start.
  bool EnableDocuments(DocumentFrame& frame, DocumentConverterThread::Options options);
  // WM_DOC_QUIT to the converter thread, which ends after what it does now.
  void StopConverter();
  // A context-menu command by its text ("打开文件", "下一页", ...).
  void DoMenuCommand(const std::string& text);
  // The context menu rebuilt and shown at `global`; its texts by id - 19012.
  QMenu* ShowContextMenu(const QPoint& global);
  const std::vector<std::string>& MenuTexts() const { return m_menuTexts; }
  // 14901 and CTRL+V: the clipboard's picture as the page, sent as JPEG;
  // false when the clipboard holds none.
  bool PasteFromClipboard();
  // 15009: the page on the canvas's picture.
  void DrawPage(QPainter& painter, const SlateRect& canvas);
  // 15011: 1 when the zoomed page was sent.
  intptr_t OnZoom(int entry);
  // The page of a picture given by the window (the region capture tool).
  void SetPagePicture(const QImage& picture);
  // The page no longer shown (the documents of its member switched off).
  void HidePage();
  // The whiteboard frame shown normally, then maximised.
  void ShowWhiteboard();
  PageImages& Images() { return m_images; }
  DocumentConverterThread* Converter() { return m_converter.get(); }

  // PagePart: any thread.
  void ShowPageImage(std::span<const uint8_t> image, bool jpeg) override;
  void ClearPage() override;

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // DocumentHost: the converter thread's calls, posted to this thread
  // where they touch widgets.
  bool SendSharedImage(std::span<const uint8_t> image, bool jpeg) override;
  void ClearSharedImage() override;
  void InvalidateCanvas() override;
  void SetFileMsg(const std::string& text) override;
  void SetPageCombos(int pageCount, int currentPage) override;
  void ShowThumbnails(bool show) override;
  void AddThumbnail(int page) override;
  void ClearWhiteboard() override;
  void Progress(int step) override;
  void ShowMessage(const std::string& caption, const std::string& text) override;
  void DocumentOpened() override;
  void Log(const std::string& text) override;

  void registerDocumentHandlers();
  void openWithDialog(const char* mfcFilter, bool checkType);
  template <typename F>
  void onWindowThread(F&& call);

  CWhiteboardHost& m_host;
  bool m_initialised = false;
  std::map<int, Handler> m_handlers;

  // Documents.
  DocumentFrame* m_frame = nullptr;
  PageImages m_images;
  int m_screenWidth = 0;
  QMenu* m_menu = nullptr;
  std::vector<std::string> m_menuTexts;  // by command id - 19012
  std::unique_ptr<DocumentConverterThread> m_converter;
};
