#include "client/shell/CTextView.h"

#include "client/content/CTextDlg.h"

CTextView::CTextView(ChatHost& host, QWidget* parent) : CPaneView(new CTextDlg(host), parent) {
  m_dialog = static_cast<CTextDlg*>(ClientWindow());
}
