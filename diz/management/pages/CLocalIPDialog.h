// "查看本机IP地址": the computer's IPv4 addresses (every interface that is
// up but the loopback), so that the administrator can tell clients where
// the server is.
#pragma once

#include <QDialog>
#include <QListWidget>

class CLocalIPDialog : public QDialog {
 public:
  explicit CLocalIPDialog(QWidget* parent = nullptr);
  QListWidget* Addresses() const { return m_addresses; }

 private:
  QListWidget* m_addresses;
};
