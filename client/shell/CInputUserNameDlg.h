// "查找用户": a one-field prompt for a user name (edit 1265 after "用户名");
// "查找" (1) ends it with the typed text, "取消" (2) cancels.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

class CInputUserNameDlg : public QDialog {
 public:
  explicit CInputUserNameDlg(QWidget* parent = nullptr);
  // The text typed when the dialog ended with "查找".
  const QString& Text() const { return m_text; }
  QLineEdit* Edit() const { return m_edit; }

  void accept() override;

 private:
  QLineEdit* m_edit;
  QString m_text;
};
