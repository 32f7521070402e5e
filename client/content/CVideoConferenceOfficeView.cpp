#include "client/content/CVideoConferenceOfficeView.h"

#include <QResizeEvent>

#include "client/content/CWhiteboardHost.h"
#include "slate/Slate.h"

CVideoConferenceOfficeView::CVideoConferenceOfficeView(CWhiteboardHost& host, QWidget* parent)
    : QWidget(parent), m_host(host) {
  setObjectName("CVideoConferenceOfficeView");
  SetHandler(kSlateScrolled, [this](SlateHostEvent& e) -> intptr_t {
    m_host.SendScroll(static_cast<int32_t>(e.lParam), static_cast<int32_t>(e.wParam));
    return 0;
  });
}

CVideoConferenceOfficeView::~CVideoConferenceOfficeView() {
  // The thread goes before the page state and the host it uses.
  m_converter.reset();
}

void CVideoConferenceOfficeView::InitialUpdate() {
  if (m_initialised) return;
  m_initialised = true;
  m_host.Load(this);
}

bool CVideoConferenceOfficeView::event(QEvent* e) {
  if (e->type() == SlateHostEvent::kType) {
    auto* message = static_cast<SlateHostEvent*>(e);
    auto handler = m_handlers.find(message->message);
    if (handler != m_handlers.end()) message->result = handler->second(*message);
    return true;
  }
  return QWidget::event(e);
}

void CVideoConferenceOfficeView::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  InitialUpdate();
}

void CVideoConferenceOfficeView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  m_host.FitFrame();
  // A slide is drawn again for the new size.
  if (m_converter && m_converter->Type() == documents::DocType::PowerPoint)
    m_converter->Post(DocumentConverterThread::kReflashPpt);
}
