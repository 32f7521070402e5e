// The question box of a request from another member ("是" / "否"): a
// request to speak (kind 1), an invitation to sign in (kind 2) or a request
// for the chairman role (kind 3). It is modeless, exists only while shown,
// and tells its owner the answer once.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLabel;

class CDoModelDlg : public QDialog {
 public:
  enum Kind { kSpeak = 1, kSignIn = 2, kChairman = 3 };
  using Answer = std::function<void(Kind kind, const std::string& requester, bool yes)>;

  CDoModelDlg(Kind kind, const std::string& requester, Answer answer, QWidget* parent = nullptr);
  // Caption and text at once (also while shown).
  void SetText(const std::string& caption, const std::string& text);
  Kind GetKind() const { return m_kind; }
  const std::string& Requester() const { return m_requester; }
  QString Text() const;

 private:
  void finish(bool yes);

  Kind m_kind;
  std::string m_requester;
  Answer m_answer;
  QLabel* m_text;
  bool m_answered = false;
};
