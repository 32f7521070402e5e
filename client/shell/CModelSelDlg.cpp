#include "client/shell/CModelSelDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "client/protocol/VideoDialogRules.h"
#include "ui/Prompter.h"

namespace {

const videodialogs::ModelChoice* ChoiceOf(int model) {
  for (const auto& c : videodialogs::kModelChoices)
    if (c.model == model) return &c;
  return nullptr;
}

}  // namespace

CModelSelDlg::CModelSelDlg(ui::Prompter& prompter, Actions actions, QWidget* parent)
    : QDialog(parent), m_prompter(prompter), m_actions(std::move(actions)) {
  setObjectName("243");
  auto* grid = new QGridLayout;
  for (int row = 0; row < static_cast<int>(videodialogs::kModelRows.size()); ++row) {
    for (int col = 0; col < 5; ++col) {
      const videodialogs::ModelChoice* c = ChoiceOf(videodialogs::kModelRows[row][col]);
      auto* picture = new QLabel(QString::number(c->model));
      picture->setObjectName(QString::number(c->picture));
      picture->setAlignment(Qt::AlignCenter);
      picture->setFixedSize(96, 64);
      picture->setFrameShape(QFrame::Box);
      auto* radio = new QRadioButton(QString::fromUtf8(c->label));
      radio->setObjectName(QString::number(c->radio));
      grid->addWidget(picture, row * 2, col, Qt::AlignCenter);
      grid->addWidget(radio, row * 2 + 1, col, Qt::AlignCenter);
    }
  }
  auto* apply = new QPushButton("应用布局");
  apply->setObjectName("1");
  apply->setDefault(true);
  auto* sync = new QPushButton("应用并同步布局");
  sync->setObjectName("1196");
  auto* cancel = new QPushButton("取消");
  cancel->setObjectName("2");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {apply, sync, cancel}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  connect(apply, &QPushButton::clicked, this, [this] {
    const int model = Model();
    accept();
    if (m_actions.apply) m_actions.apply(model);
  });
  connect(sync, &QPushButton::clicked, this, [this] { applyAndSync(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int CModelSelDlg::Model() const {
  return videodialogs::ChosenModel([this](int radio) {
    auto* b = findChild<QRadioButton*>(QString::number(radio));
    return b && b->isChecked();
  });
}

void CModelSelDlg::applyAndSync() {
  if (!m_actions.isChairman || !m_actions.isChairman()) {
    m_prompter.Inform("提示", "不是主席权限，不能进行布局同步");
    return;
  }
  const int model = Model();
  accept();
  if (m_actions.applyAndSync) m_actions.applyAndSync(model);
}
