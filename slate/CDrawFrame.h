// The whiteboard's frame "电子白板": the canvas, the drawing toolbar on top
// (the tools, then the colour, width, zoom and page boxes), the document
// toolbar below with the status edit, and the thumbnail pane "缩略图" on
// the right. Toolbar commands become canvas actions or host messages; the
// host sends it 15010 (the thumbnail pane) and 15011 (shown again). The
// system close only hides it.
#pragma once

#include <QMainWindow>
#include <QString>
#include <functional>
#include <map>

class QAction;
class QComboBox;
class QDockWidget;
class QLineEdit;
class QListWidget;
class QToolBar;

namespace slate {

class CDrawView;

// The toolbar pictures' rows by screen resolution.
struct ToolbarRow {
  int drawing;   // 4000 to 4003
  int document;  // 4006 to 4011
  int drawingButton, documentButton;
  int pointer;  // the pointer picture's row, 4020 to 4023
};
ToolbarRow ToolbarRowFor(int dpi);

class CDrawFrame : public QMainWindow {
 public:
  explicit CDrawFrame(QWidget* host);
  ~CDrawFrame() override;

  CDrawView* View() const { return m_view; }
  // The screen's vertical resolution (96 when none can be read); the
  // dynamic property "slateDpi" overrides it and rebuilds the pictures.
  int Dpi() const;
  const ToolbarRow& Row() const { return m_row; }

  // Window thread.
  void MarkTool(int command);
  void ShowStatusText(const QString& text);
  void SelectZoom100();
  void SetPageCount(int count);
  void SelectPage(int page);
  void AddThumbnail(int page);
  void ShowThumbnails(bool show);
  void ToggleThumbnails();
  void SetPageFolder(const QString& folder) { m_pageFolder = folder; }

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildToolbars();
  void ensurePane();
  void drawToolbarPictures();
  QAction* addCommand(QToolBar* bar, int command, const char* tip, bool checkable);

  CDrawView* m_view = nullptr;
  QToolBar* m_drawing = nullptr;
  QToolBar* m_document = nullptr;
  QComboBox* m_colour = nullptr;
  QComboBox* m_width = nullptr;
  QComboBox* m_zoom = nullptr;
  QComboBox* m_page = nullptr;
  QLineEdit* m_status = nullptr;
  QDockWidget* m_pane = nullptr;
  QListWidget* m_thumbnails = nullptr;
  bool m_thumbnailsShown = false;
  std::map<int, QAction*> m_commands;
  ToolbarRow m_row{};
  QString m_pageFolder;
};

}  // namespace slate
