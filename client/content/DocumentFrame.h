// What the document side of the office view asks of the main window (the
// shell's MainFrame_Documents.cpp fills it). Window thread unless said.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

class DocumentFrame {
 public:
  virtual ~DocumentFrame() = default;
  // 14900: the region capture tool.
  virtual void OpenRegionCapture() = 0;
  // A file to open through the window's file dialog, with a Qt filter;
  // the answer comes later (empty: cancelled).
  virtual void ChooseFile(const std::string& filter, std::function<void(std::string path)> answer) = 0;
  // "文档转到": the page asked for in the go-to-page dialog (on OK only).
  virtual void AskPage(std::function<void(int page)> answer) = 0;
  // A line in the chat area.
  virtual void AppendChatText(const std::string& text) = 0;
  // The full-screen layout and a full-screen video put back.
  virtual void LeaveFullScreen() = 0;
  virtual int LayoutModel() const = 0;
  // The layout model applied and told to the room.
  virtual void ApplyLayoutModel(int model) = 0;
  virtual bool IsChairman() const = 0;
  virtual bool AnnotationOn() const = 0;
  // "互动注释": the flag toggled and the meeting parameters sent.
  virtual void ToggleAnnotation() = 0;
  virtual int ScreenWidth() const = 0;

  // Any thread.
  virtual bool DocumentsAllowed() const = 0;
  // May wait for the screen connection's queue: never on the window thread.
  virtual bool SendSharedImage(std::span<const uint8_t> image, bool jpeg) = 0;
  virtual void ClearSharedImage() = 0;
  // Posted to the window thread.
  virtual void ShowMessage(const std::string& caption, const std::string& text) = 0;
  virtual void Progress(int step) = 0;
  virtual void Log(const std::string& text) = 0;
};
