// The camera head's control dialog (template 212, "远程云台控制"): the
// movement buttons act while held (press starts, release stops), on the own
// head ("本地云台") or, through the room, on the head of a member whose
// video is shown. "自动" toggles the auto mode at each click; the presets
// "1" to "62" are sent as 0 to 61. Made once by the window; each showing
// refills the targets.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

class QComboBox;

// A push button that tells its dialog when it goes down and up.
class CMyButton : public QPushButton {
  Q_OBJECT

 public:
  CMyButton(int id, const QString& text, QWidget* parent);
  int Id() const { return m_id; }

 private:
  int m_id;
};

class CRemoteCameraControlDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kLocal = "本地云台";
  struct Hooks {
    // The own head: a held button (its id) and a command (code, start, value).
    std::function<void(int id, bool pressed)> ownButton;
    std::function<void(int code, int start, int value)> ownCommand;
    // Another member's head through the room (the chairman's right).
    std::function<void(const std::string& target, int code, int start)> remote;
    std::function<void(const std::string& target, int code, int start, int preset)> remotePreset;
  };

  explicit CRemoteCameraControlDlg(Hooks hooks, QWidget* parent = nullptr);

  // The members whose video is shown, then "本地云台"; `selected` chosen.
  void SetTargets(const std::vector<std::string>& members, const std::string& selected);
  std::string Target() const;
  bool AutoOn() const { return m_auto; }

  QComboBox* m_target;     // 1021
  QComboBox* m_goPreset;   // 1245
  QComboBox* m_setPreset;  // 1036
  std::vector<CMyButton*> m_held;
  QPushButton* m_go;     // 1246 "设置"
  QPushButton* m_store;  // 1247 "保存"
  QPushButton* m_reset;  // 1248 "复位"

 private:
  void onHeld(int id, bool pressed);
  void onAuto();
  void onPreset(QComboBox* box, int code);
  void onReset();
  CMyButton* held(int id) const;

  Hooks m_hooks;
  bool m_auto = false;
};
