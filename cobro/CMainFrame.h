// The co-browsing frame the library gives its host: a frameless window with
// the address box and the five-button toolbar "Standard" above the tab view
// with the pages. Every address typed opens a new tab; each page shares its
// completed navigations through the host's callback, and navigations other
// members made are applied to the page with the same id (or a new one).
#pragma once

#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <functional>
#include <string>

#include "cobro/Cobro.h"
#include "cobro/sync/CobroFrameSync.h"
#include "cobro/sync/CobroPageSync.h"

class CCobroView;
class CTabView;
class CTabWnd;
class QComboBox;
class QLineEdit;

class QToolBar;

class CMainFrame : public QMainWindow {
 public:
  // The frame's commands, with their numbers.
  enum Command : int {
    kOpenAddress = 32806,  // "打开网址"
    kBack = 32791,         // "向后"
    kForward = 32799,      // "向前"
    kStop = 32807,         // "停止"
    kRefresh = 32793,      // "刷新"
    kHome = 32801,
    kSearch = 32802,
    kFavorites = 32803,
    kHistory = 32804,
    kTextSizeMenu = 32782,
    kTextSizeLargest = 32783,
    kTextSizeSmallest = 32787,
    kOpenFile = 32790,  // "打开"
  };
  // The page the home and search commands go to: this browser has neither.
  static constexpr const char* kBlankPage = "about:blank";
  static constexpr int kAddressWidth = 340;

  using FileChooser = std::function<QString(QWidget* parent, const QString& filters)>;
  // The filters of the open-file command.
  static QString FileFilters();
  // The screen's vertical resolution the toolbar row is chosen by (96 when
  // there is no screen); tests set their own before a frame is made.
  static void SetDpiSource(std::function<int()> dpi);
  static int ScreenDpi();

  explicit CMainFrame(QWidget* owner = nullptr);
  ~CMainFrame() override;

  void SetHost(CobroSyncCallback callback, intptr_t user, std::string senderName);
  const std::string& SenderName() const { return m_sync.SenderName(); }

  // A received navigation: the first page with the id, or a new selected
  // one, stops and loads the URL (http and https only); 1.
  int Navigate(int32_t pageId, const std::string& urlAnsi);
  void RunCommand(int id);
  // The address box's text in a new page (nothing when it is empty).
  void OpenAddress();

  // A favourite chosen: the selected page goes there as the user's own
  // navigation, or a new page opens when there is none.
  void OpenFavorite(const QString& url);
  // A page the local user opens: its own id, the frame's name, the flag set.
  CCobroView* NewUserPage();
  // From a page: shares the navigation when its rules say so, and shows the
  // URL in the address box.
  void PageNavigateComplete(CCobroView& page, const QUrl& url);

  CTabView* TabView() const { return m_tabView; }
  CTabWnd* Tabs() const;
  QLineEdit* AddressEdit() const { return m_addressEdit; }
  QComboBox* AddressBox() const { return m_addressBox; }
  QToolBar* StandardBar() const { return m_standard; }
  int ToolbarRow() const { return m_toolbarRow; }
  // The text-size menu while it is open, else null.
  QMenu* TextSizeMenu() const { return m_textSizeMenu.data(); }
  void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
  // The pages' clock (tests move it).
  void SetClock(CobroPageSync::Clock clock) { m_clock = std::move(clock); }
  const CobroPageSync::Clock& Clock() const { return m_clock; }

 private:
  void buildBars();
  void showTextSizeMenu();
  void openFile();

  CobroSyncCallback m_callback = nullptr;
  intptr_t m_user = 0;
  CobroFrameSync m_sync;
  CTabView* m_tabView = nullptr;
  QComboBox* m_addressBox = nullptr;
  QLineEdit* m_addressEdit = nullptr;
  QToolBar* m_addressBar = nullptr;
  QToolBar* m_standard = nullptr;
  int m_toolbarRow = 2020;
  QPointer<QMenu> m_textSizeMenu;
  FileChooser m_chooser;
  CobroPageSync::Clock m_clock;
};
