#include "client/content/CVideoConferenceCobroView.h"

CVideoConferenceCobroView::CVideoConferenceCobroView(CobroLink& link, Notice log, QWidget* parent)
    : QWidget(parent), m_link(link), m_log(std::move(log)) {}

// The frame is a child and goes with the view; the library stays mapped.
CVideoConferenceCobroView::~CVideoConferenceCobroView() = default;

bool CVideoConferenceCobroView::LoadCobroLibrary(const std::string& library) {
  if (m_frame) return true;
  if (!m_library.Load(library, {"CreateCobroWnd", "SetCobroMessage", "Slate_SetDrawColor"}, {},
                      sys::PluginLibrary::Unload::Never)) {
    if (m_log) m_log("没有协同浏览: " + m_library.Error());
    return false;
  }
  const auto create = m_library.Get<decltype(&::CreateCobroWnd)>("CreateCobroWnd");
  QWidget* frame =
      create(&CVideoConferenceCobroView::SendCobroRecord, reinterpret_cast<intptr_t>(this), kSenderName);
  if (!frame) {
    if (m_log) m_log("没有协同浏览: 浏览窗口没有建立");
    return false;
  }
  m_frame = frame;
  m_setMessage = m_library.Get<decltype(&::SetCobroMessage)>("SetCobroMessage");
  m_frame->setParent(this, Qt::Widget);
  m_library.Get<decltype(&::Slate_SetDrawColor)>("Slate_SetDrawColor")(m_frame,
                                                                       m_link.SkinNumber() == 2 ? 1 : 0);
  m_frame->setGeometry(rect());
  m_frame->showMaximized();
  return true;
}

int CVideoConferenceCobroView::SendCobroRecord(intptr_t user, QWidget*, const uint8_t* record, int length) {
  auto* view = reinterpret_cast<CVideoConferenceCobroView*>(user);
  if (!view || !record || length < 0) return 0;
  return view->m_link.SendDataRelay({record, std::size_t(length)}) ? 1 : 0;
}

void CVideoConferenceCobroView::Message(std::span<const uint8_t> record) {
  if (!m_frame || !m_setMessage) {
    // Once, not for every record of the meeting.
    if (!m_warnedDrop && m_log) m_log("协同浏览记录丢弃: 没有协同浏览");
    m_warnedDrop = true;
    return;
  }
  if (record.empty() || record.size() > INT32_MAX) return;
  m_setMessage(m_frame, record.data(), static_cast<int>(record.size()));
}

void CVideoConferenceCobroView::resizeEvent(QResizeEvent*) {
  if (m_frame) m_frame->setGeometry(rect());
}
