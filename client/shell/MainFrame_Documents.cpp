// The document sharing's glue: what the office view's document side asks
// of the window (DocumentFrame), the region capture tool's target, the
// pages other members send (ProgramContent), the command 32981 and
// CTRL+V. The converter thread's office layer runs LibreOffice and
// tandora-pages (beside the program) with the program folder as its home.
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <cstdlib>

#include "client/content/CVideoConferenceOfficeView.h"
#include "client/content/DocumentFrame.h"
#include "client/screen/ui/RegionCaptureTarget.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "common/util/CLogFile.h"
#include "common/util/ProgramFolder.h"
#include "ui/Prompter.h"

class CVideoConferenceMainFrame::DocumentsPart : public DocumentFrame,
                                                 public RegionCaptureTarget,
                                                 public QObject {
 public:
  DocumentsPart(CVideoConferenceMainFrame& frame, CVideoConferenceOfficeView& view)
      : m_frame(frame), m_view(view) {}
  // The view's converter thread calls this part: it ends first.
  ~DocumentsPart() override { m_view.StopConverter(); }

  // CTRL+V anywhere in the window shares a picture on the clipboard; other
  // clipboard contents paste as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_V || !(key->modifiers() & Qt::ControlModifier)) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != &m_frame || !m_view.PasteFromClipboard()) return false;
    m_frame.m_tabs->setCurrentIndex(static_cast<int>(MeetingTab::Whiteboard));
    return true;
  }

  // DocumentFrame, window thread.
  void OpenRegionCapture() override { m_frame.RunCommand(Command::ScreenCapture); }
  void ChooseFile(const std::string& filter, std::function<void(std::string)> answer) override {
    m_frame.m_prompter.ChooseFile({ui::Prompter::FileChoice::Open, "打开", filter, "", ""},
                                  std::move(answer));
  }
  void AskPage(std::function<void(int)> answer) override {
    auto* dialog = new CTurnToPageDlg(&m_frame);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QDialog::accepted, dialog,
                     [dialog, answer = std::move(answer)] { answer(dialog->Page()); });
    dialog->show();
  }
  void AppendChatText(const std::string& text) override { m_frame.appendSystemLine(text); }
  void LeaveFullScreen() override {
    m_frame.ExitFullScreenLayout();
    m_frame.RestoreFullScreenVideo();
  }
  int LayoutModel() const override { return m_frame.m_layoutSync.LayoutModel().value_or(-1); }
  void ApplyLayoutModel(int model) override {
    m_frame.ApplyLayoutModel(model);
    m_frame.SyncLayoutModel(model);
  }
  bool IsChairman() const override { return m_frame.m_core->State().IsChairman(); }
  bool AnnotationOn() const override { return m_frame.m_core->State().Flags().interactiveAnnotation != 0; }
  void ToggleAnnotation() override {
    MeetingState& state = m_frame.m_core->State();
    MeetingFlags flags = state.Flags();
    flags.interactiveAnnotation = flags.interactiveAnnotation ? 0 : 1;
    state.SetFlags(flags);
    // The members take the hundreds digit of the sound value as theirs.
    MeetingParametersMessage m;
    m.parameters.room = state.Room();
    m.parameters.controlMode = state.ConferenceMode();
    m.parameters.recordMode = m_frame.m_recordingAllowed;
    m.parameters.soundMode =
        flags.messageSound + 10 * flags.silenceDetection + 100 * flags.interactiveAnnotation;
    m.parameters.msgMode = (m_frame.m_textNoticesAllowed ? 1 : 0) + (m_frame.m_streamConfirm ? 10 : 0) +
                           (m_frame.m_audienceMayPoll ? 100 : 0);
    m_frame.m_core->SendRecord(ConferenceCore::Link::Control,
                               {reinterpret_cast<const uint8_t*>(&m), sizeof m});
  }
  int ScreenWidth() const override {
    if (m_frame.m_display.screenSize) return m_frame.m_display.screenSize->width();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 1920;
  }

  // Any thread.
  bool DocumentsAllowed() const override { return m_frame.m_core->State().DocumentSharingAllowed(); }
  bool SendSharedImage(std::span<const uint8_t> image, bool jpeg) override {
    return m_frame.m_core->SendSharedImage(image, jpeg);
  }
  void ClearSharedImage() override { m_frame.m_core->ClearSharedImage(); }
  void ShowMessage(const std::string& caption, const std::string& text) override {
    QMetaObject::invokeMethod(
        this,
        [this, caption, text] {
          // "警告" is a warning; the others ("提示") an information.
          if (caption == "警告")
            m_frame.m_prompter.Warn(caption, text);
          else
            m_frame.m_prompter.Inform(caption, text);
        },
        Qt::QueuedConnection);
  }
  void Progress(int step) override {
    QMetaObject::invokeMethod(
        this,
        [this, step] {
          if (step < 0) {
            if (CGrogDlg* progress = m_frame.Progress()) progress->close();
            return;
          }
          CGrogDlg* progress = step == 0 ? m_frame.ShowProgress() : m_frame.Progress();
          if (!progress) return;
          progress->Bar()->setRange(0, 3);
          progress->Bar()->setValue(step);
        },
        Qt::QueuedConnection);
  }
  void Log(const std::string& text) override { m_frame.m_log.Write("%s", text); }

  // RegionCaptureTarget.
  void ShowWhiteboard() override { m_view.ShowWhiteboard(); }
  void SetPageImage(const desktop::Picture& region) override {
    if (region.Empty()) return;
    const QImage picture(region.pixels.data(), region.width, region.height, region.Stride(),
                         QImage::Format_RGB32);
    m_view.SetPagePicture(picture.copy());
  }

 private:
  CVideoConferenceMainFrame& m_frame;
  CVideoConferenceOfficeView& m_view;
};

void CVideoConferenceMainFrame::DocumentsPartDeleter::operator()(DocumentsPart* part) const { delete part; }

void CVideoConferenceMainFrame::registerDocuments() {
  if (!m_officeView) return;
  m_documents.reset(new DocumentsPart(*this, *m_officeView));
  DocumentConverterThread::Options options;
  options.pageFolder = ProgramFolder::Home();
  options.converter.office.parentFolder = ProgramFolder::Home();
  options.converter.renderer.program = ProgramFolder::ResolveResource("tandora-pages");
  // A slow machine (a test's) may give LibreOffice longer than its 60 s.
  if (const char* ms = std::getenv("TANDORA_OFFICE_TIMEOUT_MS"); ms && std::atoi(ms) > 0)
    options.converter.office.timeout = std::chrono::milliseconds(std::atoi(ms));
  if (!m_officeView->EnableDocuments(*m_documents, std::move(options))) {
    m_log.Write("%s", "文档转换线程没有启动");
    return;
  }
  m_content->SetPages(m_officeView);
  SetRegionCaptureTarget(m_documents.get());
  SetCommandHandler(Command::SharedDocuments, [this] {
    m_tabs->setCurrentIndex(static_cast<int>(MeetingTab::Whiteboard));
    m_officeView->DoMenuCommand("打开文件");
  });
  qApp->installEventFilter(m_documents.get());
}
