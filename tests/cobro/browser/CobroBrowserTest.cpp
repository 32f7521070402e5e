// The co-browsing windows over the real browser engine: two frames in one
// process, each one's callback feeding the other's SetCobroMessage, against
// an HTTP server of the test on loopback. Clicks go to the widget that
// renders a page, as a user's would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QWebEngineSettings>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cobro/CCobroView.h"
#include "cobro/CFavoriteBar.h"
#include "cobro/CHistoryBar.h"
#include "cobro/CMainFrame.h"
#include "cobro/CTabView.h"
#include "cobro/CTabWnd.h"
#include "cobro/CTreeCtrlEx.h"
#include "cobro/Cobro.h"
#include "cobro/sync/CobroSyncRecord.h"
#include "support/BuildPath.h"
#include "support/HttpTestServer.h"
#include "support/OffscreenApp.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kLoadMs = 20000;

QApplication& App() {
  // The engine in a library needs the shared contexts before the
  // application exists, as the client sets them.
  if (!QCoreApplication::instance()) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  return testsupport::App();
}

// The test's web site: pages by path, each request counted.
class Site {
 public:
  Site() : m_server([this](httptest::Connection& c) { serve(c); }) {
    m_pages["/a.html"] =
        "<title>0123456789</title>"
        "<body style='margin:0'><a href='/b.html' style='display:block;width:100%;"
        "height:100vh;background:#00c000'>b</a></body>";
    m_pages["/b.html"] = "<title>0123456789A</title><body style='background:#c00000'>b</body>";
    m_pages["/c.html"] = "<meta charset='utf-8'><title>abc你好世界</title><body>c</body>";
    m_pages["/popup.html"] =
        "<title>popup</title><body style='margin:0'>"
        "<div onclick=\"window.open('/b.html')\" style='width:100%;height:100vh;"
        "background:#0000c0'></div></body>";
  }
  std::string Url(const std::string& path) const { return m_server.Url(path); }
  int Requests(const std::string& path) {
    std::lock_guard guard(m_lock);
    return m_count[path];
  }

 private:
  void serve(httptest::Connection& c) {
    const std::string& request = c.Request();
    const std::size_t start = request.find(' ') + 1;
    const std::string path = request.substr(start, request.find(' ', start) - start);
    std::string body;
    {
      std::lock_guard guard(m_lock);
      ++m_count[path];
      auto page = m_pages.find(path);
      if (page == m_pages.end()) {
        c.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
      }
      body = page->second;
    }
    c.Send(
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  }

  std::mutex m_lock;
  std::map<std::string, std::string> m_pages;
  std::map<std::string, int> m_count;
  httptest::HttpTestServer m_server;
};

// One member's frame; what it sends goes to its peer's SetCobroMessage.
struct Member {
  std::unique_ptr<CMainFrame> frame;
  QWidget* peer = nullptr;
  std::vector<Bytes> sent;

  static int Send(intptr_t user, QWidget*, const uint8_t* record, int length) {
    auto* self = reinterpret_cast<Member*>(user);
    self->sent.emplace_back(record, record + length);
    if (self->peer) SetCobroMessage(self->peer, record, length);
    return 1;
  }

  explicit Member(const char* name) {
    App();
    frame.reset(
        static_cast<CMainFrame*>(CreateCobroWnd(&Member::Send, reinterpret_cast<intptr_t>(this), name)));
    frame->resize(800, 600);
    frame->show();
  }
  CTabWnd& tabs() const { return *frame->Tabs(); }
  CCobroView* page(int index) const { return frame->TabView()->PageAt(index); }
  std::string url(int index) const {
    CCobroView* p = page(index);
    return p ? p->url().toString().toStdString() : std::string();
  }
  void type(const std::string& address) const {
    frame->AddressEdit()->setText(QString::fromStdString(address));
    // To the box, as the keyboard's keys go: it passes them to its edit.
    QTest::keyClick(frame->AddressBox(), Qt::Key_Return);
  }
  // A left click in the middle of a page's content.
  void click(int index) const {
    CCobroView* p = page(index);
    ASSERT_TRUE(p && p->focusProxy());
    QWidget* content = p->focusProxy();
    QTest::mouseClick(content, Qt::LeftButton, {}, content->rect().center());
  }
};

void wire(Member& a, Member& b) {
  a.peer = b.frame.get();
  b.peer = a.frame.get();
}

// The page at `index` shows `url` and the tab the title `label`.
bool loaded(const Member& m, int index, const std::string& url, const QString& label = {}) {
  return QTest::qWaitFor(
      [&] {
        CCobroView* p = m.page(index);
        return p && p->url().toString().toStdString() == url && (label.isEmpty() || p->TabText() == label);
      },
      kLoadMs);
}

void savePicture(QWidget* widget, const char* name) {
  std::filesystem::create_directories(ARTIFACT_DIR);
  widget->grab().save(QString::fromStdString(std::string(ARTIFACT_DIR) + "/" + name));
}

TEST(CobroBrowser, AddressesAndLinksReachTheOtherMemberAndNothingComesBack) {
  Site site;
  Member a("ZIV"), b("ZIV");
  wire(a, b);

  // Enter opens a new tab at A and the same page, in a new selected tab, at B.
  a.type(site.Url("/a.html"));
  // A title of 10 bytes is shown whole.
  ASSERT_TRUE(loaded(a, 0, site.Url("/a.html"), QStringLiteral("0123456789x")));
  ASSERT_TRUE(loaded(b, 0, site.Url("/a.html"), QStringLiteral("0123456789x")));
  EXPECT_EQ(b.tabs().Count(), 1);
  EXPECT_EQ(b.page(0)->PageId(), a.page(0)->PageId());
  ASSERT_EQ(a.sent.size(), 1u);
  EXPECT_EQ(a.sent[0].size(), 4 + 4 + site.Url("/a.html").size() + 1);
  EXPECT_EQ(a.frame->AddressEdit()->text().toStdString(), site.Url("/a.html"));

  // A click on A's link moves B's page there; B, moved by a record, sends
  // nothing back, and each page is fetched once per member.
  a.click(0);
  // 11 bytes: the first 8 and "...".
  ASSERT_TRUE(loaded(a, 0, site.Url("/b.html"), QStringLiteral("01234567...x")));
  ASSERT_TRUE(loaded(b, 0, site.Url("/b.html"), QStringLiteral("01234567...x")));
  EXPECT_TRUE(QTest::qWaitFor([&] { return a.sent.size() == 2; }, kLoadMs));
  EXPECT_TRUE(b.sent.empty());
  EXPECT_EQ(site.Requests("/a.html"), 2);
  EXPECT_EQ(site.Requests("/b.html"), 2);
  savePicture(a.frame.get(), "browser-a.png");

  // Enter with a page selected still opens a new tab, selected at both; the
  // cut of a Chinese title falls between characters.
  a.type(site.Url("/c.html"));
  ASSERT_TRUE(loaded(b, 1, site.Url("/c.html"), QStringLiteral("abc你好...x")));
  EXPECT_EQ(a.tabs().Count(), 2);
  EXPECT_EQ(b.tabs().Selected(), 1);
  EXPECT_NE(b.page(1)->PageId(), b.page(0)->PageId());
  // Pages opened from records may not read local files.
  EXPECT_FALSE(
      b.page(1)->page()->settings()->testAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls));

  // B's own click is shared back to A's tab with the same id, not selected.
  a.frame->Tabs()->Select(0);
  b.click(1);  // a click on a page without links: nothing to share yet
  b.frame->RunCommand(CMainFrame::kHome);
  EXPECT_TRUE(QTest::qWaitFor([&] { return b.sent.size() == 1; }, kLoadMs));
  EXPECT_EQ(b.url(1), "about:blank");
  // about:blank is no URL another member may open: A's tab stays.
  EXPECT_EQ(a.url(1), site.Url("/c.html"));

  // Empty: nothing opens.
  a.type("");
  EXPECT_EQ(a.tabs().Count(), 2);
  savePicture(b.frame.get(), "browser-b.png");
}

TEST(CobroBrowser, PopUpsOpenInBothOnlyAfterAClick) {
  Site site;
  Member a("ZIV"), b("ZIV");
  wire(a, b);
  a.type(site.Url("/popup.html"));
  ASSERT_TRUE(loaded(a, 0, site.Url("/popup.html")));
  ASSERT_TRUE(loaded(b, 0, site.Url("/popup.html")));

  // A script without a click: refused.
  bool ran = false;
  a.page(0)->page()->runJavaScript(QStringLiteral("window.open('/b.html'); 1"),
                                   [&](const QVariant&) { ran = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, kLoadMs));
  QTest::qWait(0);
  EXPECT_EQ(a.tabs().Count(), 1);

  // After a click: a new selected tab at A, whose navigation reaches B.
  a.click(0);
  ASSERT_TRUE(loaded(a, 1, site.Url("/b.html")));
  EXPECT_EQ(a.tabs().Selected(), 1);
  ASSERT_TRUE(loaded(b, 1, site.Url("/b.html")));
  EXPECT_EQ(b.page(1)->PageId(), a.page(1)->PageId());
  EXPECT_TRUE(b.sent.empty());
}

TEST(CobroBrowser, TabStripCommandsAndRefusedRecords) {
  Site site;
  Member a("ZIV");
  for (const char* path : {"/a.html", "/b.html", "/c.html"}) a.type(site.Url(path));
  ASSERT_TRUE(loaded(a, 2, site.Url("/c.html"), QStringLiteral("abc你好...x")));
  CTabWnd& tabs = a.tabs();
  ASSERT_EQ(tabs.Count(), 3);

  // The close zone: 16 x 14 at the top-right corner, "right" the first
  // column past the tab.
  {
    const QRect r = tabs.TabRect(0);
    const int right = r.x() + r.width(), top = r.y();
    struct Case {
      QPoint at;
      bool closes;
    } cases[] = {{{right - 17, top}, false}, {{right - 1, top + 14}, false}, {{right - 16, top}, true}};
    for (const Case& c : cases) {
      const int before = tabs.Count();
      const QPoint onStrip = c.at - tabs.Strip()->pos();
      QTest::mousePress(tabs.Strip(), Qt::LeftButton, {}, onStrip);
      QTest::mouseRelease(tabs.Strip(), Qt::LeftButton, {}, onStrip);
      EXPECT_EQ(tabs.Count(), before - (c.closes ? 1 : 0)) << c.at.x() << "," << c.at.y();
    }
  }
  // Closing index 0 of 3 selected the new index 0.
  ASSERT_EQ(tabs.Count(), 2);
  EXPECT_EQ(tabs.Selected(), 0);
  EXPECT_EQ(a.url(0), site.Url("/b.html"));

  // A title change relabels the page's own tab, though the tab in front of it
  // is gone.
  a.page(1)->page()->runJavaScript(QStringLiteral("document.title = 'new'"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return tabs.TabText(1) == QStringLiteral("newx"); }, kLoadMs));

  // Text size: 32785 sets level 2, the menu checks "中等".
  a.frame->RunCommand(32783);
  EXPECT_EQ(a.page(-1)->TextSizeLevel(), 4);
  a.frame->RunCommand(32785);
  EXPECT_EQ(a.page(-1)->TextSizeLevel(), 2);
  a.frame->RunCommand(CMainFrame::kTextSizeMenu);
  ASSERT_TRUE(a.frame->TextSizeMenu());
  EXPECT_EQ(a.frame->TextSizeMenu()->title(), QStringLiteral("子体"));
  EXPECT_TRUE(a.frame->TextSizeMenu()->actions().at(2)->isChecked());
  a.frame->TextSizeMenu()->close();

  // The open-file command takes its path from the chooser, with both filters.
  QString filters;
  a.frame->SetFileChooser([&](QWidget*, const QString& f) {
    filters = f;
    return QString();
  });
  a.frame->RunCommand(CMainFrame::kOpenFile);
  EXPECT_TRUE(filters.contains(QStringLiteral("网页文件(*.html,*.htm,*.jsp,*.asp)")));
  EXPECT_TRUE(filters.contains(QStringLiteral("所有文件(*.*)")));
  EXPECT_EQ(tabs.Count(), 2);

  // Records another member may not send open nothing.
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "data:text/html,<b>x</b>"}) {
    const Bytes record = CobroSyncRecord{a.page(0)->PageId(), "ZIV", url}.Build();
    EXPECT_EQ(SetCobroMessage(a.frame.get(), record.data(), int(record.size())), 1) << url;
    const Bytes fresh = CobroSyncRecord{12345, "ZIV", url}.Build();
    SetCobroMessage(a.frame.get(), fresh.data(), int(fresh.size()));
  }
  QTest::qWait(0);
  QCoreApplication::processEvents();
  EXPECT_EQ(tabs.Count(), 2);
  EXPECT_EQ(a.url(0), site.Url("/b.html"));
  // Null records, stale frames.
  EXPECT_EQ(SetCobroMessage(a.frame.get(), nullptr, 10), 0);
  EXPECT_EQ(SetCobroMessage(reinterpret_cast<QWidget*>(&tabs), nullptr, 0), 0);

  // The strip carries its band until it turns white at its next paint.
  const QImage banded = tabs.Strip()->grab().toImage();
  EXPECT_EQ(banded.pixelColor(banded.width() - 2, banded.height() / 2), CTabWnd::kStripColour);
  savePicture(a.frame.get(), "tabs-band.png");
  Slate_SetDrawColor(a.frame.get(), 0x101);
  EXPECT_EQ(tabs.ColourFlag(), 1);
  savePicture(a.frame.get(), "tabs.png");
  const QImage strip = tabs.Strip()->grab().toImage();
  EXPECT_EQ(strip.pixelColor(strip.width() - 2, strip.height() / 2), QColor(Qt::white));

  // Closing the last (index 1 of 2) selects index 0; the only one hides the
  // strip; a double click closes too.
  tabs.CloseTab(1);
  EXPECT_EQ(tabs.Selected(), 0);
  const QRect only = tabs.TabRect(0);
  QTest::mouseDClick(tabs.Strip(), Qt::LeftButton, {}, only.center() - tabs.Strip()->pos());
  EXPECT_EQ(tabs.Count(), 0);
  EXPECT_FALSE(tabs.isVisible());
  EXPECT_EQ(tabs.CloseSelected(), 1);
  // Nothing to act on: the page commands do nothing.
  a.frame->RunCommand(CMainFrame::kBack);
  a.frame->RunCommand(32785);
}

TEST(CobroBrowser, FavouritesAreShortcutFilesAndTheHistoryStaysEmpty) {
  App();
  testsupport::TempDir folder;
  std::filesystem::create_directories(folder.path() / "新闻");
  testsupport::writeFile(folder.path() / "新闻" / "站点.url",
                         "[InternetShortcut]\r\nURL=http://127.0.0.1/news\r\n");
  testsupport::writeFile(folder.path() / "空.url", "[Other]\nURL=http://127.0.0.1/not-this\n");
  CMainFrame frame;
  CFavoriteBar favourites;
  std::vector<QString> opened;
  ASSERT_TRUE(favourites.Create(&frame, QString::fromStdString(folder.path().string()),
                                [&](const QString& url) { opened.push_back(url); }));
  QTreeWidgetItem* root = favourites.Tree()->topLevelItem(0);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->text(0), QStringLiteral("收藏夹"));
  QTreeWidgetItem *news = nullptr, *empty = nullptr;
  for (int i = 0; i < root->childCount(); ++i) {
    if (root->child(i)->text(0) == QStringLiteral("新闻")) news = root->child(i);
    if (root->child(i)->text(0) == QStringLiteral("空")) empty = root->child(i);
  }
  ASSERT_TRUE(news && empty);
  ASSERT_EQ(news->childCount(), 1);
  EXPECT_EQ(news->child(0)->text(0), QStringLiteral("站点"));
  favourites.Clicked(news);   // a folder: nothing
  favourites.Clicked(empty);  // no URL in its section: nothing
  favourites.Clicked(news->child(0));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QStringLiteral("http://127.0.0.1/news"));

  CHistoryBar history;
  ASSERT_TRUE(history.Create(&frame));
  EXPECT_EQ(history.Tree()->topLevelItemCount(), 0);
  EXPECT_EQ(history.windowTitle(), QStringLiteral("历史纪录"));
}

TEST(CobroBrowser, ToolbarRowByResolution) {
  App();
  const std::pair<int, int> rows[] = {{96, 2020}, {120, 2023}, {144, 2024}, {191, 2024}, {192, 2025}};
  for (auto [dpi, row] : rows) {
    CMainFrame::SetDpiSource([dpi = dpi] { return dpi; });
    CMainFrame frame;
    EXPECT_EQ(frame.ToolbarRow(), row) << dpi;
    EXPECT_EQ(frame.StandardBar()->objectName(), QStringLiteral("Standard"));
    const auto actions = frame.StandardBar()->actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("打开网址"));
    EXPECT_EQ(actions[4]->text(), QStringLiteral("刷新"));
    if (dpi == 192) {
      frame.resize(600, 120);
      savePicture(&frame, "toolbar-192.png");
    }
  }
  CMainFrame::SetDpiSource({});
}

}  // namespace
