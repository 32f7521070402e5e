#include "client/media/ui/CRemoteCameraControlDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <algorithm>

namespace {

constexpr int kAutoId = 1114;
constexpr int kPresets = 62;

QComboBox* PresetBox(QWidget* parent, const char* id) {
  // Sorted as text, as the box keeps its entries: "1", "10", ..., "19", "2", ...
  QStringList texts;
  for (int i = 1; i <= kPresets; ++i) texts << QString::number(i);
  std::sort(texts.begin(), texts.end());
  auto* box = new QComboBox(parent);
  box->setObjectName(id);
  box->setEditable(true);
  box->addItems(texts);
  box->setCurrentIndex(0);
  return box;
}

}  // namespace

CMyButton::CMyButton(int id, const QString& text, QWidget* parent) : QPushButton(text, parent), m_id(id) {
  setObjectName(QString::number(id));
}

CRemoteCameraControlDlg::CRemoteCameraControlDlg(Hooks hooks, QWidget* parent)
    : QDialog(parent), m_hooks(std::move(hooks)) {
  setObjectName("212");
  setWindowTitle("远程云台控制");
  auto* grid = new QGridLayout(this);
  m_target = new QComboBox(this);
  m_target->setObjectName("1021");
  grid->addWidget(m_target, 0, 0, 1, 6);

  struct Place {
    int id;
    const char* text;
    int row, column;
  };
  // The cross of directions around "自动", and the lens rows beside it.
  const Place places[] = {{1079, "上", 1, 1},   {1113, "左", 2, 0},   {kAutoId, "自动", 2, 1},
                          {1078, "右", 2, 2},   {1080, "下", 3, 1},   {1026, "减少", 1, 4},
                          {1025, "增加", 1, 5}, {1027, "减少", 2, 4}, {1028, "增加", 2, 5},
                          {1029, "减少", 3, 4}, {1030, "增加", 3, 5}};
  for (const Place& p : places) {
    auto* button = new CMyButton(p.id, p.text, this);
    grid->addWidget(button, p.row, p.column);
    m_held.push_back(button);
    connect(button, &QPushButton::pressed, this, [this, id = p.id] { onHeld(id, true); });
    connect(button, &QPushButton::released, this, [this, id = p.id] { onHeld(id, false); });
  }
  connect(held(kAutoId), &QPushButton::clicked, this, &CRemoteCameraControlDlg::onAuto);
  grid->addWidget(new QLabel("聚焦", this), 1, 3);
  grid->addWidget(new QLabel("焦距", this), 2, 3);
  grid->addWidget(new QLabel("光圈", this), 3, 3);

  const auto button = [this](int id, const char* text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    return b;
  };
  m_goPreset = PresetBox(this, "1245");
  m_setPreset = PresetBox(this, "1036");
  m_go = button(1246, "设置");
  m_store = button(1247, "保存");
  m_reset = button(1248, "复位");
  grid->addWidget(new QLabel("设置预置位", this), 4, 0, 1, 2);
  grid->addWidget(m_goPreset, 4, 2, 1, 2);
  grid->addWidget(m_go, 4, 4);
  grid->addWidget(m_reset, 4, 5);
  grid->addWidget(new QLabel("保存预置位", this), 5, 0, 1, 2);
  grid->addWidget(m_setPreset, 5, 2, 1, 2);
  grid->addWidget(m_store, 5, 4);
  connect(m_go, &QPushButton::clicked, this, [this] { onPreset(m_goPreset, 13); });
  connect(m_store, &QPushButton::clicked, this, [this] { onPreset(m_setPreset, 14); });
  connect(m_reset, &QPushButton::clicked, this, &CRemoteCameraControlDlg::onReset);
  for (CMyButton* b : m_held) b->setAutoDefault(false);
}

CMyButton* CRemoteCameraControlDlg::held(int id) const {
  for (CMyButton* b : m_held)
    if (b->Id() == id) return b;
  return nullptr;
}

void CRemoteCameraControlDlg::SetTargets(const std::vector<std::string>& members,
                                         const std::string& selected) {
  m_target->clear();
  for (const std::string& m : members) m_target->addItem(QString::fromStdString(m));
  m_target->addItem(kLocal);
  const int index = m_target->findText(QString::fromStdString(selected));
  m_target->setCurrentIndex(index >= 0 ? index : m_target->count() - 1);
}

std::string CRemoteCameraControlDlg::Target() const { return m_target->currentText().toStdString(); }

void CRemoteCameraControlDlg::onHeld(int id, bool pressed) {
  const std::string target = Target();
  if (target == kLocal) {
    if (m_hooks.ownButton) m_hooks.ownButton(id, pressed);
    return;
  }
  // Another member's auto mode goes by the click alone.
  if (id == kAutoId || !m_hooks.remote) return;
  static constexpr std::pair<int, int> kCodes[] = {{1079, 1}, {1080, 2}, {1113, 3}, {1078, 4},  {1026, 6},
                                                   {1025, 7}, {1027, 8}, {1028, 9}, {1029, 10}, {1030, 11}};
  for (auto [button, code] : kCodes)
    if (button == id) m_hooks.remote(target, code, pressed ? 1 : 0);
}

void CRemoteCameraControlDlg::onAuto() {
  const int start = m_auto ? 0 : 1;
  const std::string target = Target();
  if (target == kLocal) {
    if (m_hooks.ownCommand) m_hooks.ownCommand(5, start, 0);
  } else if (m_hooks.remote) {
    m_hooks.remote(target, 5, start);
  }
  m_auto = !m_auto;
}

void CRemoteCameraControlDlg::onPreset(QComboBox* box, int code) {
  // "1" is the head's preset 0; a text that is no preset number sends nothing.
  bool number = false;
  const int typed = box->currentText().trimmed().toInt(&number);
  if (!number || typed < 1 || typed > 256) return;
  const int preset = typed - 1;
  const std::string target = Target();
  if (target == kLocal) {
    if (m_hooks.ownCommand) m_hooks.ownCommand(code, 1, preset);
  } else if (m_hooks.remotePreset) {
    m_hooks.remotePreset(target, code, 1, preset);
  }
}

void CRemoteCameraControlDlg::onReset() {
  const std::string target = Target();
  if (target == kLocal) {
    if (m_hooks.ownCommand) m_hooks.ownCommand(15, 1, 0);
  } else if (m_hooks.remote) {
    m_hooks.remote(target, 15, 1);
  }
}
