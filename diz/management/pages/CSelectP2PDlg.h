// "设置": six keys of DIZ.ini that the server reads when it starts: the
// peer-to-peer switches and the database address, name, user and
// password. The password is kept protected ("PROT:" and the Base64 of the
// protected bytes, with a key of this installation); a plain value still
// reads back and is protected at the next save.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <string>

#include "common/util/CIniFile.h"
#include "ui/Prompter.h"

class CSelectP2PDlg : public QDialog {
 public:
  static constexpr const char* kProtectedMark = "PROT:";

  // `keyFile`: the key of the protected password (made 0600 when missing).
  CSelectP2PDlg(const CIniFile& settings, std::string keyFile, ui::Prompter& prompter,
                QWidget* parent = nullptr);

  void OnOK();

  QComboBox* VideoBox() const { return m_video; }
  QComboBox* AudioBox() const { return m_audio; }
  QLineEdit* AddressEdit() const { return m_address; }
  QLineEdit* NameEdit() const { return m_database; }
  QLineEdit* UserEdit() const { return m_user; }
  QLineEdit* PasswordEdit() const { return m_password; }

  // The stored form of a password, and the text of a stored value (a plain
  // value is its own text).
  static std::string Protected(const std::string& keyFile, const std::string& plain);
  static std::string Unprotected(const std::string& keyFile, const std::string& stored);

 private:
  const CIniFile& m_settings;
  std::string m_keyFile;
  ui::Prompter& m_prompter;
  QComboBox* m_video;
  QComboBox* m_audio;
  QLineEdit* m_address;
  QLineEdit* m_database;
  QLineEdit* m_user;
  QLineEdit* m_password;
};
