// "关于": the product's title line, the maker and a contact line under a
// picture band that fills the top 39.09 % of the dialog.
#pragma once

#include <QDialog>

class CAboutDlg : public QDialog {
 public:
  explicit CAboutDlg(const std::string& version, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
