// The favourites side bar: a tree of the favourites folder, one item per
// shortcut (.url) file named after the file without its extension, one per
// sub-folder. A click on a shortcut hands its URL on. The frame does not
// make the bar; a frame that wants it calls Create.
#pragma once

#include <QDockWidget>
#include <QString>
#include <functional>

class CTreeCtrlEx;
class QMainWindow;
class QTreeWidgetItem;

class CFavoriteBar : public QDockWidget {
 public:
  static constexpr int kDefaultWidth = 230, kDefaultHeight = 260;
  using OpenUrl = std::function<void(const QString& url)>;

  CFavoriteBar();
  // Docks the bar at the frame's left and fills it from `folder` (empty:
  // "Favorites" in the program's folder).
  bool Create(QMainWindow* frame, const QString& folder, OpenUrl open);
  const QString& Folder() const { return m_folder; }
  CTreeCtrlEx* Tree() const { return m_tree; }
  // What a click on `item` does: a shortcut's URL goes on; folders and
  // empty URLs do nothing.
  void Clicked(QTreeWidgetItem* item);
  // The URL value of section InternetShortcut of a shortcut file.
  static QString ReadShortcut(const QString& path);

 private:
  void fill(QTreeWidgetItem* parent, const QString& folder);

  CTreeCtrlEx* m_tree = nullptr;
  QString m_folder;
  OpenUrl m_open;
};
