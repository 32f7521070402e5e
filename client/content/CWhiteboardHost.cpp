#include "client/content/CWhiteboardHost.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QScrollBar>
#include <QWidget>
#include <cstring>

#include "common/records/ControlTypes.h"
#include "common/records/ProtocolRecords.h"
#include "kernel/CZqKernel_String.h"

CWhiteboardHost::CWhiteboardHost(WhiteboardLink& link, Notice warn, Notice log)
    : m_link(link), m_warn(std::move(warn)), m_log(std::move(log)), m_window(std::make_unique<QObject>()) {}

CWhiteboardHost::~CWhiteboardHost() { delete m_frame.data(); }

bool CWhiteboardHost::Load(QWidget* view, const std::string& library) {
  if (m_frame) return true;
  if (!m_library.Load(
          library, {"Slate_SetWND", "Slate_Create"},
          {"Slate_GetView", "Slate_SetMessage", "Slate_SetSlateData", "Slate_GetSlateData", "Slate_ClearView",
           "Slate_SetFileMsg", "Slate_SetName", "Slate_SetSizeTypeCombox", "Slate_SetFilePageNumberCombox",
           "Slate_SetFilePageCurCombox", "Slate_SetThumPIC", "Slate_SetPageFolder"},
          sys::PluginLibrary::Unload::Never)) {
    if (m_log) m_log("没有电子白板: " + m_library.Error());
    return false;
  }
  m_view = view;
  get<decltype(&Slate_SetWND)>("Slate_SetWND")(view);
  QWidget* frame = get<decltype(&Slate_Create)>("Slate_Create")(&CWhiteboardHost::SendSlateRecord,
                                                                reinterpret_cast<intptr_t>(this));
  if (!frame) {
    if (m_log) m_log("没有电子白板: 白板窗口没有建立");
    return false;
  }
  m_frame = frame;
  m_frame->setParent(view, Qt::Widget);
  m_frame->show();
  FitFrame();
  if (auto getView = get<decltype(&Slate_GetView)>("Slate_GetView")) m_canvas = getView(m_frame);
  // Every member's canvas names its shapes after its member: unnamed, two
  // canvases would make the same ids and drop each other's shapes.
  if (auto setName = get<decltype(&Slate_SetName)>("Slate_SetName"))
    setName(m_frame, CZqKernel_String::UTF82AnsiLossy(m_link.OwnName()).c_str());
  SetPageFolder(m_pageFolder);
  return true;
}

void CWhiteboardHost::FitFrame() {
  if (m_frame && m_view) m_frame->setGeometry(m_view->rect());
}

void CWhiteboardHost::Reshow() {
  if (!m_frame) return;
  SlateHostEvent reshow(kSlateReshow, 0, 0);
  QCoreApplication::sendEvent(m_frame, &reshow);
  FitFrame();
}

void CWhiteboardHost::SetPageFolder(const std::string& folderUtf8) {
  m_pageFolder = folderUtf8;
  if (!m_frame || m_pageFolder.empty()) return;
  if (auto set = get<decltype(&Slate_SetPageFolder)>("Slate_SetPageFolder"))
    set(m_frame, m_pageFolder.c_str());
}

int CWhiteboardHost::SendSlateRecord(intptr_t user, QWidget*, const uint8_t* record, int length) {
  auto* host = reinterpret_cast<CWhiteboardHost*>(user);
  if (!host || !record || length <= 0) return 0;
  return host->SendRecord({record, std::size_t(length)}) ? 1 : 0;
}

bool CWhiteboardHost::SendRecord(std::span<const uint8_t> record) {
  const bool right = m_link.DocumentsAllowed();
  const bool annotation = m_link.AnnotationOn();
  if (!right && !annotation) return false;
  if (record.size() + sizeof(ControlPacket) >= kMaxRecord) {
    // The box belongs to the window thread, not to the library's worker.
    QMetaObject::invokeMethod(
        m_window.get(),
        [this] {
          if (m_warn) m_warn("发送的白板数据太大");
        },
        Qt::QueuedConnection);
    return false;
  }
  ControlPacket head;
  head.type = static_cast<uint8_t>(MediaKind::Whiteboard);
  // An annotation record: the room's members take it from one without the right.
  head.value = right ? 0 : 1;
  SetNameUtf8(head.nameA, m_link.OwnName());
  return m_link.SendScreenRecord(WithPayload(head, record));
}

void CWhiteboardHost::Message(std::span<const uint8_t> record) {
  if (!m_frame || record.empty()) return;
  if (auto set = get<decltype(&Slate_SetMessage)>("Slate_SetMessage"))
    set(m_frame, record.data(), static_cast<int>(record.size()));
}

std::vector<uint8_t> CWhiteboardHost::Content() {
  auto getData = m_frame ? get<decltype(&Slate_GetSlateData)>("Slate_GetSlateData") : nullptr;
  if (!getData) return {};
  // The buffer grows until the whole board fits: a newcomer gets every shape.
  constexpr std::size_t kLimit = 256u << 20;
  for (std::size_t capacity = 64 * 1024; capacity <= kLimit; capacity *= 2) {
    std::vector<uint8_t> buffer(capacity);
    int length = 0;
    if (getData(m_frame, buffer.data(), &length, static_cast<int>(capacity))) {
      buffer.resize(std::size_t(length));
      if (m_log) m_log("白板内容" + std::to_string(buffer.size()) + "字节发给新的参会者");
      return buffer;
    }
  }
  if (m_log) m_log("白板数据太大, 没有发给新的参会者");
  return {};
}

void CWhiteboardHost::SetContent(std::span<const uint8_t> content) {
  if (!m_frame || content.empty()) return;
  if (auto set = get<decltype(&Slate_SetSlateData)>("Slate_SetSlateData"))
    set(m_frame, content.data(), static_cast<int>(content.size()));
}

void CWhiteboardHost::SetScroll(int32_t horizontal, int32_t vertical) {
  auto* area = qobject_cast<QAbstractScrollArea*>(m_canvas);
  if (!area) return;
  area->horizontalScrollBar()->setValue(horizontal);
  area->verticalScrollBar()->setValue(vertical);
  area->viewport()->update();
}

void CWhiteboardHost::SendScrollPosition() {
  auto* area = qobject_cast<QAbstractScrollArea*>(m_canvas);
  if (!area) return;
  SendScroll(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
}

void CWhiteboardHost::SendScroll(int32_t horizontal, int32_t vertical) {
  if (!m_link.DocumentsAllowed()) return;
  ScrollRecord scroll;
  SetNameUtf8(scroll.head.nameA, m_link.OwnName());
  scroll.horizontal = horizontal;
  scroll.vertical = vertical;
  m_link.SendScreenRecord({reinterpret_cast<const uint8_t*>(&scroll), sizeof scroll});
}

void CWhiteboardHost::SetFileMsg(const std::string& textUtf8) {
  if (!m_frame) return;
  if (auto set = get<decltype(&Slate_SetFileMsg)>("Slate_SetFileMsg")) set(m_frame, textUtf8.c_str());
}

void CWhiteboardHost::ClearView() {
  if (!m_frame) return;
  if (auto clear = get<decltype(&Slate_ClearView)>("Slate_ClearView")) clear(m_frame);
}

void CWhiteboardHost::SetFilePageNumberCombox(int count) {
  if (!m_frame) return;
  if (auto set = get<decltype(&Slate_SetFilePageNumberCombox)>("Slate_SetFilePageNumberCombox"))
    set(m_frame, count);
}

void CWhiteboardHost::SetFilePageCurCombox(int page) {
  if (!m_frame) return;
  if (auto set = get<decltype(&Slate_SetFilePageCurCombox)>("Slate_SetFilePageCurCombox")) set(m_frame, page);
}

void CWhiteboardHost::SetThumPIC(int page) {
  if (!m_frame) return;
  if (auto set = get<decltype(&Slate_SetThumPIC)>("Slate_SetThumPIC")) set(m_frame, page);
}

void CWhiteboardHost::ShowThumbnails(bool show) {
  if (!m_frame) return;
  SlateHostEvent message(kSlateShowThumbnails, show ? 1 : 0, 0);
  QCoreApplication::sendEvent(m_frame, &message);
}

void CWhiteboardHost::InvalidateCanvas() {
  auto* area = qobject_cast<QAbstractScrollArea*>(m_canvas);
  if (area)
    area->viewport()->update();
  else if (m_canvas)
    m_canvas->update();
}
