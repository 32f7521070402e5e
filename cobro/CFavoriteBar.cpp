#include "cobro/CFavoriteBar.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>

#include "cobro/CTreeCtrlEx.h"

namespace {
constexpr int kPathRole = Qt::UserRole + 1;
}

CFavoriteBar::CFavoriteBar() : QDockWidget(QStringLiteral("收藏夹")) {}

bool CFavoriteBar::Create(QMainWindow* frame, const QString& folder, OpenUrl open) {
  if (!frame) return false;
  m_open = std::move(open);
  m_folder =
      folder.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/Favorites") : folder;
  setParent(frame);
  setFeatures(QDockWidget::DockWidgetClosable);
  setTitleBarWidget(new QWidget(this));  // no gripper
  setAllowedAreas(Qt::LeftDockWidgetArea);
  m_tree = new CTreeCtrlEx(this);
  m_tree->setObjectName(QStringLiteral("2002"));
  setWidget(m_tree);
  resize(kDefaultWidth, kDefaultHeight);
  frame->addDockWidget(Qt::LeftDockWidgetArea, this);
  auto* root = new QTreeWidgetItem(m_tree, {QStringLiteral("收藏夹")});
  fill(root, m_folder);
  root->setExpanded(true);
  connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { Clicked(item); });
  return true;
}

void CFavoriteBar::fill(QTreeWidgetItem* parent, const QString& folder) {
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
  for (const QFileInfo& entry : entries) {
    const QString name = entry.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    auto* item = new QTreeWidgetItem(parent, {dot >= 0 ? name.left(dot) : name});
    if (entry.isDir()) {
      fill(item, entry.filePath());
    } else {
      item->setData(0, kPathRole, entry.filePath());
    }
  }
}

void CFavoriteBar::Clicked(QTreeWidgetItem* item) {
  if (!item || item->childCount() > 0) return;
  const QString path = item->data(0, kPathRole).toString();
  if (path.isEmpty() || !path.endsWith(QStringLiteral(".url"), Qt::CaseInsensitive)) return;
  const QString url = ReadShortcut(path);
  if (!url.isEmpty() && m_open) m_open(url);
}

QString CFavoriteBar::ReadShortcut(const QString& path) {
  QFile file(path);
  // A shortcut is a few lines; anything larger is not one.
  if (file.size() > 64 * 1024 || !file.open(QIODevice::ReadOnly)) return {};
  bool inSection = false;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const QByteArray line = raw.trimmed();
    if (line.startsWith('[')) {
      inSection = line.compare("[InternetShortcut]", Qt::CaseInsensitive) == 0;
    } else if (inSection) {
      const int equals = line.indexOf('=');
      if (equals > 0 && line.left(equals).trimmed().compare("URL", Qt::CaseInsensitive) == 0)
        return QString::fromUtf8(line.mid(equals + 1).trimmed().left(2047));
    }
  }
  return {};
}
