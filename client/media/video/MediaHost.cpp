#include "client/media/video/MediaHost.h"

#include "client/settings/CClientSettings.h"
#include "client/settings/WindowMessages.h"
#include "ui/MessageWindow.h"

WindowMediaHost::WindowMediaHost(ui::MessageWindow* window, CClientSettings* settings,
                                 render::TextPainter* painter)
    : m_window(window), m_settings(settings), m_painter(painter) {
  if (m_settings) m_decodeMode.store(m_settings->GetHardwareAC());
}

void WindowMediaHost::DisableHardwareDecoding() {
  m_decodeMode.store(0);
  if (m_settings) m_settings->SetHardwareAC(0);
}

void WindowMediaHost::PostSystemMessage(const std::string& text) {
  if (m_window) m_window->Post(wm::kSystemMessage, 0, 0, text);
}

void WindowMediaHost::SendScreenSize(int width, int height, std::stop_token stop) {
  if (m_window) m_window->Send(wm::kScreenViewSize, width, height, {}, std::move(stop));
}

void WindowMediaHost::SetMjpegEncode() {
  if (m_settings) m_settings->SetIsMjpegEncode(1);
}

void WindowMediaHost::ShowMessage(const std::string& caption, const std::string& text) {
  if (m_window) m_window->Post(wm::kShowMessageBox, 0, 0, MessageBoxText{caption, text});
}
