// The co-browsing tab's glue: its link to the meeting over the core and the
// view that hosts the co-browsing library. The view attaches to the frame's
// meeting content in registerMeetingCommands.
#include "client/content/CVideoConferenceCobroView.h"
#include "client/settings/CClientSettings.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "common/util/CLogFile.h"

namespace {

class CoreCobroLink : public CobroLink {
 public:
  CoreCobroLink(ConferenceCore& core, CClientSettings& settings) : m_core(core), m_settings(settings) {}
  bool SendDataRelay(std::span<const uint8_t> record) override { return m_core.SendDataRelay(record); }
  int SkinNumber() const override { return m_settings.GetSkin(); }

 private:
  ConferenceCore& m_core;
  CClientSettings& m_settings;
};

}  // namespace

QWidget* CVideoConferenceMainFrame::createCobroView() {
  m_cobroLink = std::make_unique<CoreCobroLink>(*m_core, m_settings);
  auto* view = new CVideoConferenceCobroView(*m_cobroLink,
                                             [this](const std::string& text) { m_log.Write("%s", text); });
  m_cobroView = view;
  // Made with the tab, not at its first show: the room's navigations arrive
  // whichever tab is in front, and a frame not yet made would drop them.
  view->LoadCobroLibrary();
  return view;
}

void CVideoConferenceMainFrame::destroyCobroView() {
  if (m_content) m_content->SetCoBrowsing(nullptr);
  // Its frame's pages may still report to the link, which uses the core.
  delete m_cobroView.data();
}
