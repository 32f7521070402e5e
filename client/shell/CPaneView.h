// The content of a docking pane: an optional tool bar on top and a client
// window below it, which fills the rest (the whole pane without a tool
// bar). The default client window is a list; the views of the panes give
// their own.
#pragma once

#include <QWidget>

class QToolBar;

class CPaneView : public QWidget {
 public:
  // `client` null: the default list.
  explicit CPaneView(QWidget* client = nullptr, QWidget* parent = nullptr);

  QWidget* ClientWindow() const { return m_clientWindow; }
  // Puts `client` in place of the client window (the old one is deleted).
  void SetClientWindow(QWidget* client);
  // A tool bar with 23 x 23 buttons on top; null removes it.
  void SetToolBar(QToolBar* toolBar);
  QToolBar* ToolBar() const { return m_toolBar; }
  // Shows or hides the tool bar; the client window fills the pane while it
  // is hidden.
  void ShowToolBar(bool show);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  QWidget* m_clientWindow = nullptr;
  QToolBar* m_toolBar = nullptr;
};
