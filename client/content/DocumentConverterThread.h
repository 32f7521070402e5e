// The document view's converter thread: every slow document step (the
// conversion of office files, the drawing of PDF pages, loading pictures,
// encoding and sending pages, writing the page files of the thumbnail
// pane) runs here, one request at a time from a queue, so the window thread
// never waits for a document. Requests keep the thread-message numbers of
// the view's protocol (15015, 17111-17120); a few of the view's own ride on
// the same queue (a zoomed or pasted page to send).
//
// Locks: each handler runs inside the view lock, and takes the image lock
// (PageImages) inside it, never the other way round. The thumbnail worker
// is a second thread that asks for one page file after another and polls
// the page-file state (written only here) until it changes; this thread
// starts, stops and joins it, never the window thread.
//
// Display pages are drawn in memory; the page files are <folder>/tmp/N.jpg,
// removed by ResetThumbnails and when the converter ends.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "client/content/DocumentRules.h"
#include "office/DocumentConverter.h"
#include "sys/CondVar.h"
#include "sys/Mutex.h"
#include "sys/WorkerThread.h"

class DocumentHost;
class PageImages;

class DocumentConverterThread {
 public:
  enum Message : int {
    kReflashPpt = 15015,       // WM_REFLASH_PPT
    kOpen = 17111,             // WM_DOC_OPEN (the path)
    kNextPage = 17112,         // WM_DOC_NEXT_PAGE
    kPrevPage = 17113,         // WM_DOC_PREV_PAGE
    kQuit = 17114,             // WM_DOC_QUIT
    kGotoPage = 17115,         // WM_DOC_GOTO_PAGE (the page)
    kSelectPage = 17116,       // WM_DOC_SELECT_PAGE (the page)
    kRenderPage = 17118,       // WM_DOC_RENDER_PAGE (the page)
    kShowPageFile = 17119,     // WM_DOC_SHOW_PAGE_FILE (the page)
    kClose = 17120,            // WM_DOC_CLOSE
    kStartThumbnails = 18000,  // the view's 15014
    kSendImage = 18001,        // a page the window made (zoom, paste) to the room
  };
  // Drawing resolution of the pages.
  static constexpr int kDpi = 110;

  struct Options {
    office::DocumentConverter::Options converter;
    std::string pageFolder;  // the program folder: page files in its tmp/
    std::chrono::milliseconds thumbnailPoll{500};
  };

  DocumentConverterThread(Options options, PageImages& images, DocumentHost& host);
  // Stops the thread (after the request under way) and the thumbnail worker.
  ~DocumentConverterThread();
  DocumentConverterThread(const DocumentConverterThread&) = delete;
  DocumentConverterThread& operator=(const DocumentConverterThread&) = delete;

  bool Start();
  // Any thread: a request; handled after those before it. Nothing once the
  // thread has quit.
  void Post(int message, intptr_t wParam = 0);
  void PostOpen(const std::string& path);
  void PostSendImage(std::vector<uint8_t> image, bool jpeg);
  // WM_DOC_QUIT: the office layer closed, the thread ends.
  void Stop();

  // What the window thread and the thumbnail worker read.
  int PageCount() const { return m_pageCount.load(); }
  int CurrentPage() const { return m_currentPage.load(); }
  documents::DocType Type() const { return m_type.load(); }
  std::string DisplayName() const;
  std::string TmpFolder() const { return m_options.pageFolder + "/tmp"; }
  // The page-file state: 0 requested, 1 written, 2 failed.
  int PageFileState() const { return m_pageFileState.load(); }
  bool ThumbnailsRunning() const { return m_thumbnails.Running(); }
  // The converter's folder and process groups, for tests.
  office::DocumentConverter& Converter() { return m_converter; }

 private:
  struct Request {
    int message = 0;
    intptr_t wParam = 0;
    std::string path;
    std::vector<uint8_t> image;
    bool jpeg = true;
  };
  void run(sys::WorkerThread& self);
  void handle(Request& r);
  void post(Request r);

  // The handlers (the thread's, in the view lock but CloseDocument,
  // ShowPageFile and OnReflashPpt).
  void OpenDocument(const std::string& path) REQUIRES(m_viewLock);
  void NextPage() REQUIRES(m_viewLock);
  void PrevPage() REQUIRES(m_viewLock);
  void GotoPage(int page) REQUIRES(m_viewLock);
  void RenderPageFile(int page, int generation) REQUIRES(m_viewLock);
  void ShowPageFile(int page);
  void OnReflashPpt();
  void CloseDocument();
  void QuitOffice() REQUIRES(m_viewLock);
  void StartThumbnailWorker();
  void stopThumbnailWorker();
  void thumbnailWorker(sys::WorkerThread& self, int generation);

  bool openOfficeOrPdf(const std::string& path);
  void openPicture(const std::string& path);
  void failOpen(const std::string& caption, const std::string& text);
  // Page `page` drawn, loaded into the page image and, when `send`, sent.
  bool showPage(int page, bool send);
  // Loads encoded bytes into the page image under the image lock (enabled,
  // zoomed) and encodes it again; false when they do not decode.
  bool loadPage(std::span<const uint8_t> bytes, documents::DocType format, std::vector<uint8_t>& encoded,
                bool& jpeg);
  void sendPage(const std::vector<uint8_t>& encoded, bool jpeg);
  void UpdatePageStatus();
  void ShowOpeningMessage(const std::string& name);
  void ShowFileName(const std::string& name);
  void ResetThumbnails(bool show);

  Options m_options;
  PageImages& m_images;
  DocumentHost& m_host;
  office::DocumentConverter m_converter;  // this thread's alone

  sys::Mutex m_queueLock;
  sys::CondVar m_queueCond;
  std::deque<Request> m_queue GUARDED_BY(m_queueLock);
  bool m_quit GUARDED_BY(m_queueLock) = false;

  // Held by this thread for each document operation.
  sys::Mutex m_viewLock;

  std::atomic<int> m_pageCount{0}, m_currentPage{0};
  std::atomic<documents::DocType> m_type{documents::DocType::None};
  mutable sys::Mutex m_nameLock;
  std::string m_displayName GUARDED_BY(m_nameLock);
  std::string m_fileName;  // this thread's

  std::atomic<int> m_pageFileState{0};
  std::atomic<int> m_thumbnailGeneration{0};
  sys::WorkerThread m_thumbnails;  // started, stopped and joined by this thread only
  sys::WorkerThread m_thread;
};
