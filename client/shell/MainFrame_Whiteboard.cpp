// The whiteboard's glue: its link to the meeting over the core, its host
// and the tab's view. The host attaches to the frame's meeting content in
// registerMeetingCommands.
#include <QCoreApplication>

#include "client/content/CVideoConferenceOfficeView.h"
#include "client/content/CWhiteboardHost.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "common/util/CLogFile.h"
#include "common/util/ProgramFolder.h"
#include "ui/Prompter.h"

namespace {

class CoreWhiteboardLink : public WhiteboardLink {
 public:
  explicit CoreWhiteboardLink(ConferenceCore& core) : m_core(core) {}
  bool SendScreenRecord(std::span<const uint8_t> record) override {
    return m_core.SendRecord(ConferenceCore::Link::Screen, record);
  }
  bool DocumentsAllowed() const override { return m_core.State().DocumentSharingAllowed(); }
  bool AnnotationOn() const override { return m_core.State().Flags().interactiveAnnotation != 0; }
  std::string OwnName() const override { return m_core.State().UserName(); }

 private:
  ConferenceCore& m_core;
};

}  // namespace

QWidget* CVideoConferenceMainFrame::createWhiteboardView() {
  m_whiteboardLink = std::make_unique<CoreWhiteboardLink>(*m_core);
  m_whiteboard = std::make_unique<CWhiteboardHost>(
      *m_whiteboardLink, [this](const std::string& text) { m_prompter.Warn("警告", text); },
      [this](const std::string& text) { m_log.Write("%s", text); });
  // The page pictures of shared documents go to the program folder's tmp.
  m_whiteboard->SetPageFolder(ProgramFolder::Home());
  auto* view = new CVideoConferenceOfficeView(*m_whiteboard);
  m_officeView = view;
  // Loaded with the tab, not at its first show: the room's records and the
  // whole board a newcomer is sent arrive whichever tab is in front, and a
  // board not yet made would drop them.
  view->InitialUpdate();
  return view;
}
