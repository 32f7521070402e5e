// The text pane's view: its client window is the chat dialog, which fills
// it and places its controls for its size.
#pragma once

#include "client/shell/CPaneView.h"

class CTextDlg;
class ChatHost;

class CTextView : public CPaneView {
 public:
  explicit CTextView(ChatHost& host, QWidget* parent = nullptr);
  CTextDlg* Dialog() const { return m_dialog; }

 private:
  CTextDlg* m_dialog;
};
