// The instant notice, the banner dialog and the personal notes on Qt's
// offscreen platform: the notice and note records byte by byte, the
// chairman's notice dialog with its refusals, colour cancels and preview,
// the notice window's checks of a received notice, its placement and its
// end; the banner dialog's preview by pixels, what it applies at once and
// what only "确定" applies, with Client.ini read back; the notes dialog's
// format, question and refusal, and hostile RTF shown as text. The looks
// are grabbed to PNG.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <climits>

#include "client/content/CFlowTextDlg.h"
#include "client/content/CFlowTextSettingDlg.h"
#include "client/content/CNoteDlg.h"
#include "client/content/CVideoBanner.h"
#include "client/content/ProgramContent.h"
#include "client/controls/CBannerStatic.h"
#include "client/controls/CRichEditCtrlEx.h"
#include "client/core/ContentRecords.h"
#include "client/settings/CClientSettings.h"
#include "common/records/ProtocolRecords.h"
#include "common/util/CIniFile.h"
#include "common/xmldocs/CNoteDoc.h"
#include "kernel/CZqKernel_String.h"
#include "secret/DataProtection.h"
#include "support/BuildPath.h"
#include "support/OffscreenApp.h"
#include "support/TestSupport.h"
#include "ui/ScriptedPrompter.h"

namespace {

using testsupport::App;
using namespace contentrecords;

int32_t I32(const std::vector<uint8_t>& r, size_t at) {
  int32_t v;
  std::memcpy(&v, r.data() + at, 4);
  return v;
}
std::string Field(const std::vector<uint8_t>& r, size_t at, size_t n) {
  return std::string(reinterpret_cast<const char*>(r.data() + at), n);
}

bool Pump(const std::function<bool()>& done) {
  return testsupport::waitUntil(
      [&] {
        QApplication::processEvents();
        return done();
      },
      std::chrono::seconds(5));
}

void Save(QWidget* w, const char* name) {
  QDir().mkpath(ARTIFACT_DIR);
  QApplication::processEvents();
  EXPECT_TRUE(w->grab().save(QString(ARTIFACT_DIR) + "/" + name));
}

template <class W>
W* Child(QWidget* parent, int id) {
  W* w = parent->findChild<W*>(QString::number(id));
  EXPECT_TRUE(w) << id;
  return w;
}

// --- The instant notice -------------------------------------------------------

struct FlowText : ::testing::Test {
  void SetUp() override { App(); }
  std::unique_ptr<CFlowTextSettingDlg> Make() {
    auto d = std::make_unique<CFlowTextSettingDlg>(
        CFlowTextSettingDlg::Host{[this] { return chairman; },
                                  [this](const InstantNotice& n) { sent.push_back(n); }},
        prompter);
    d->show();
    return d;
  }
  bool chairman = true;
  std::vector<InstantNotice> sent;
  ui::ScriptedPrompter prompter;

  QPointer<CFlowTextDlg> Open(int position, int duration, int factor) {
    auto* w = new CFlowTextDlg({[] { return QRect(100, 700, 800, 22); },
                                [] { return QRect(100, 100, 800, 622); }, [this](bool on) { shown = on; }});
    w->SetDuration(duration);
    w->SetText("即时公告：会议开始");
    w->SetTextColor(0xFFFFFF);
    w->SetBackColor(0x00EAB764);
    w->SetSpeed(factor);
    w->SetPosition(position);
    w->Open();
    return w;
  }
  bool shown = false;
};

TEST_F(FlowText, NoticeRecordsCarryTheirFieldsAndAtMost49904TextBytes) {
  const InstantNotice notice{"abc", 30, 2, 0x00EAB764, 0x00FFFFFF, 3};
  const std::vector<uint8_t> r = InstantNoticeRecord(notice, {});
  ASSERT_EQ(r.size(), 99u) << "96 bytes of head and three of text, no terminator";
  EXPECT_EQ(r[0], 0xFF);
  EXPECT_EQ(r[1], 86);
  EXPECT_EQ(Field(r, 2, 6), std::string(6, '\0'));
  EXPECT_EQ(Field(r, 8, 30), std::string(30, '\0')) << "the whole room";
  EXPECT_EQ(Field(r, 38, 38), std::string(38, '\0'));
  EXPECT_EQ(I32(r, 76), 30);
  EXPECT_EQ(I32(r, 80), 2);
  EXPECT_EQ(I32(r, 84), 0x00EAB764);
  EXPECT_EQ(I32(r, 88), 0x00FFFFFF);
  EXPECT_EQ(I32(r, 92), 3);
  EXPECT_EQ(Field(r, 96, 3), "abc");
  EXPECT_EQ(Field(InstantNoticeRecord(notice, "鲍勃"), 8, 5), CZqKernel_String::UTF82Ansi("鲍勃") + '\0');

  std::string chinese;
  for (int i = 0; i < 24'952; ++i) chinese += "会";  // 49,904 GBK bytes
  struct Case {
    const char* name;
    std::string text;
    size_t size;
    std::string received;
  } cases[] = {
      {"49,904 bytes go whole", std::string(49'904, 'a'), 50'000, std::string(49'904, 'a')},
      {"49,905 bytes are cut", std::string(49'905, 'a'), 50'000, std::string(49'904, 'a')},
      {"49,904 bytes of Chinese go whole", chinese, 50'000, chinese},
      {"a character is never cut in two", "a" + chinese, 49'999, "a" + chinese.substr(0, chinese.size() - 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> record = InstantNoticeRecord({c.text, 5, 0, 0, 0, 1}, {});
    EXPECT_EQ(record.size(), c.size);
    InstantNoticePacket head;
    std::string text;
    ASSERT_TRUE(ParseInstantNotice(record.data(), record.size(), head, text)) << "a receiver takes it";
    EXPECT_EQ(CZqKernel_String::Ansi2UTF8(text), c.received);
  }
}

TEST_F(FlowText, TheDialogOpensWithItsDefaultsAndColourCancelsGiveThemBack) {
  auto d = Make();
  EXPECT_EQ(Child<QLineEdit>(d.get(), 1016)->text(), "60");
  EXPECT_EQ(Child<QLineEdit>(d.get(), 1217)->text(), "3");
  EXPECT_EQ(Child<QComboBox>(d.get(), 1036)->currentText(), "居上");
  EXPECT_EQ(d->Preview()->GetBkColor(), CFlowTextSettingDlg::kDefaultBackground);
  EXPECT_EQ(d->Preview()->GetPeriod(), 33) << "speed 3 x 100";

  prompter.QueueColour(0x00112233);
  d->OnBackColour();
  EXPECT_EQ(d->BackColour(), 0x00112233u);
  EXPECT_EQ(d->Preview()->GetBkColor(), 0x00112233u);
  d->OnBackColour();  // cancelled
  EXPECT_EQ(d->BackColour(), CFlowTextSettingDlg::kDefaultBackground) << "the default, not the last choice";
  EXPECT_EQ(prompter.ShownBoxes().back().text, "EAB764") << "the dialog starts at the default";

  Child<QPlainTextEdit>(d.get(), 1216)->setPlainText("会议开始");
  prompter.QueueColour(0x000000FF);
  d->OnTextColour();
  EXPECT_EQ(d->TextColour(), 0x000000FFu);
  EXPECT_EQ(d->Preview()->GetPiece(0).Text(), "会议开始");
  EXPECT_EQ(d->Preview()->GetPiece(0).TextColor(), 0x000000FFu);
  d->OnTextColour();
  EXPECT_EQ(d->TextColour(), 0xFFFFFFu);
  EXPECT_EQ(d->Preview()->GetPieceCount(), 1) << "piece 0 replaced, not added";
}

TEST_F(FlowText, TheDialogRefusesAMemberAndAnEmptyTextAndSendsTheChairmans) {
  auto d = Make();
  d->OnTest();
  EXPECT_EQ(prompter.LastText(), CFlowTextSettingDlg::kNoText);
  d->OnSend();
  EXPECT_EQ(prompter.LastText(), CFlowTextSettingDlg::kNoText);
  EXPECT_TRUE(d->isVisible());
  Child<QPlainTextEdit>(d.get(), 1216)->setPlainText("请到第三会议室");
  chairman = false;
  d->OnSend();
  EXPECT_EQ(prompter.LastText(), CFlowTextSettingDlg::kChairmanOnly);
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(sent.empty());

  Child<QLineEdit>(d.get(), 1217)->setText("11");
  d->OnTest();
  EXPECT_EQ(d->Preview()->GetPiece(0).Text(), "请到第三会议室");
  EXPECT_EQ(d->Preview()->GetSpeed(), 300) << "factor 11 is beyond the banner: the preview goes on as it was";
  Child<QLineEdit>(d.get(), 1217)->setText("5");
  d->OnTest();
  EXPECT_EQ(d->Preview()->GetPeriod(), 20);
  Save(d.get(), "notice-dialog.png");

  chairman = true;
  Child<QComboBox>(d.get(), 1036)->setCurrentIndex(2);
  Child<QLineEdit>(d.get(), 1016)->setText("5");
  QTest::mouseClick(Child<QPushButton>(d.get(), 1002), Qt::LeftButton);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0],
            (InstantNotice{"请到第三会议室", 5, 2, CFlowTextSettingDlg::kDefaultBackground, 0xFFFFFF, 5}));
  EXPECT_EQ(d->result(), QDialog::Accepted);
  EXPECT_FALSE(d->isVisible());
}

TEST_F(FlowText, EnterClosesTheDialogWithoutSending) {
  auto d = Make();
  Child<QPlainTextEdit>(d.get(), 1216)->setPlainText("x");
  QTest::keyClick(Child<QLineEdit>(d.get(), 1016), Qt::Key_Return);
  EXPECT_FALSE(d->isVisible());
  EXPECT_TRUE(sent.empty());
}

TEST_F(FlowText, ReceivedNoticesAreCheckedBeforeTheyShow) {
  struct Case {
    int32_t duration;
    std::optional<int32_t> shown;
  } cases[] = {{-1, std::nullopt}, {INT32_MIN, std::nullopt}, {0, 0}, {5, 5}, {86'400, 86'400},
               {86'401, 86'400},   {INT32_MAX, 86'400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration);
    const auto n = CFlowTextDlg::Checked({"x", c.duration, 7, 0, 0, INT32_MAX});
    ASSERT_EQ(n.has_value(), c.shown.has_value());
    if (n) {
      EXPECT_EQ(n->duration, *c.shown);
    }
  }
}

TEST_F(FlowText, TheWindowIsPlacedByItsPositionAndStandsBeyondTheBannersSpeeds) {
  QPointer<CFlowTextDlg> w = Open(2, 60, 3);
  ASSERT_TRUE(w);
  EXPECT_TRUE(shown);
  const int bannerWidth = w->Banner()->width();
  EXPECT_EQ(w->geometry(), QRect(900 - bannerWidth, 700, 800, 22)) << "over the status bar's right end";
  EXPECT_EQ(w->Banner()->GetPeriod(), 33);
  EXPECT_TRUE(w->Banner()->TickPending());
  EXPECT_EQ(w->Banner()->GetBkColor(), 0x00EAB764u);
  EXPECT_EQ(w->Banner()->GetPiece(0).TextColor(), 0xFFFFFFu);
  EXPECT_EQ(w->DurationMs(), 60'000);
  EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  Save(w, "notice-window.png");
  w->close();
  EXPECT_FALSE(shown) << "its close clears the shown flag";
  ASSERT_TRUE(Pump([&] { return w.isNull(); }));

  w = Open(0, 60, 0);
  EXPECT_EQ(w->geometry(), QRect(400, 0, bannerWidth, 20));
  EXPECT_FALSE(w->Banner()->TickPending()) << "factor 0 stands";
  delete w.data();
  w = Open(1, 60, 11);
  EXPECT_EQ(w->geometry().center(), QRect(100, 100, 800, 622).center());
  EXPECT_FALSE(w->Banner()->TickPending()) << "factor 11 stands";
  delete w.data();
  w = Open(7, 60, INT32_MAX);
  EXPECT_EQ(w->pos(), QPoint(0, 0)) << "where it was made";
  EXPECT_TRUE(shown);
  EXPECT_FALSE(w->Banner()->TickPending());
  delete w.data();
  w = Open(0, 60, -3);
  EXPECT_EQ(w->Banner()->GetDirection(), 1) << "a negative factor scrolls to the right";
  delete w.data();
  EXPECT_FALSE(shown);
}

TEST_F(FlowText, TheWindowClosesItselfAfterItsDuration) {
  QPointer<CFlowTextDlg> w = Open(2, 0, 3);
  ASSERT_TRUE(Pump([&] { return w.isNull(); })) << "duration 0 closes at once";
  EXPECT_FALSE(shown);
  w = Open(2, 1, 3);
  EXPECT_EQ(w->DurationMs(), 1000);
  ASSERT_TRUE(Pump([&] { return w.isNull(); }));
}

// --- The banner dialog --------------------------------------------------------

struct VideoBanner : ::testing::Test {
  void SetUp() override {
    App();
    settings = std::make_unique<CClientSettings>(
        Ini(), std::make_unique<secret::DataProtection>("TandoraTest", (dir / "key").string(), false));
    settings->LoadFromIni();
  }
  std::string Ini() const { return (dir / "Client.ini").string(); }
  std::unique_ptr<CVideoBanner> Make() {
    auto d = std::make_unique<CVideoBanner>(
        CVideoBanner::Host{[this] { return frame; }, [this](const BannerSettings& s) { frame = s; },
                           [this] { return speech; }, [this] { return networkCamera; },
                           [this](const std::string& t) { messages.push_back(t); }},
        *settings, prompter, QString(ROOM_PICTURE));
    return d;
  }
  // The first column of rows that are mostly `colour`.
  static std::vector<int> Rows(const QImage& image, QColor colour) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
      int n = 0;
      for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == colour;
      if (n > image.width() * 3 / 4) rows.push_back(y);
    }
    return rows;
  }
  // The rightmost column holding a pixel near `colour`; -1 for none.
  static int RightmostOf(const QImage& image, QColor colour) {
    for (int x = image.width() - 1; x >= 0; --x)
      for (int y = 0; y < image.height(); ++y) {
        const QColor c = image.pixelColor(x, y);
        if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                std::abs(c.blue() - colour.blue()) <
            40)
          return x;
      }
    return -1;
  }

  testsupport::TempDir dir;
  std::unique_ptr<CClientSettings> settings;
  BannerSettings frame;
  bool speech = false, networkCamera = false;
  std::vector<std::string> messages;
  ui::ScriptedPrompter prompter;
};

TEST_F(VideoBanner, PreviewDrawsTheStripAndMovesTheText) {
  frame.shown = true;
  settings->SetIsHF(1);
  frame.text = "会议横幅";
  frame.bannerColour = 0xFFFF0000;  // red
  frame.textColour = 0xFFFFFF00;    // yellow, which the room lacks
  frame.atBottom = true;
  auto d = Make();
  QImage p = d->RenderPreview();
  ASSERT_FALSE(p.isNull()) << ROOM_PICTURE;
  const int h = p.height();
  std::vector<int> rows = Rows(p, Qt::red);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), h * 9 / 10);
  EXPECT_EQ(rows.back(), h - 1);
  d->show();
  Save(d.get(), "banner-dialog.png");

  Child<QComboBox>(d.get(), 1021)->setCurrentIndex(0);  // top
  p = d->RenderPreview();
  rows = Rows(p, Qt::red);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), 0);
  EXPECT_EQ(rows.back(), h / 10 - 3) << "the strip starts at -2";
  Child<QCheckBox>(d.get(), 1099)->setChecked(true);
  EXPECT_TRUE(Rows(d->RenderPreview(), Qt::red).empty()) << "transparent: no strip";
  EXPECT_TRUE(frame.transparent) << "at once";

  Child<QComboBox>(d.get(), 1022)->setCurrentIndex(2);  // 最慢
  Child<QCheckBox>(d.get(), 1100)->setChecked(true);
  const int x0 = RightmostOf(d->RenderPreview(), Qt::yellow);
  const int x1 = RightmostOf(d->RenderPreview(), Qt::yellow);
  EXPECT_EQ(d->ScrollOffset(), -8);
  EXPECT_EQ(x0 - x1, 4) << "4 pixels a step at the slowest speed";
  Child<QComboBox>(d.get(), 1022)->setCurrentIndex(0);  // 最快
  const int x2 = RightmostOf(d->RenderPreview(), Qt::yellow);
  EXPECT_EQ(x1 - x2, 12);
  for (int i = 0; i < 200 && d->ScrollOffset() < 0; ++i) d->RenderPreview();
  EXPECT_EQ(d->ScrollOffset(), p.width()) << "the text re-enters from the right";
}

TEST_F(VideoBanner, CancelKeepsWhatWasAppliedAtOnce) {
  frame.bannerColour = 0xFF00FF00;
  frame.textColour = 0xFF0000FF;
  auto d = Make();
  prompter.QueueColour(0x00FF0000);  // blue
  d->OnBannerColour();
  EXPECT_EQ(frame.bannerColour, 0xFF0000FFu) << "ARGB, at once";
  d->OnBannerColour();  // cancelled
  EXPECT_EQ(d->BannerColour(), 0xFFFF0000u) << "red, not the previous colour";
  EXPECT_EQ(frame.bannerColour, 0xFFFF0000u);
  d->OnTextColour();
  EXPECT_EQ(frame.textColour, 0xFFFFFFFFu) << "white";
  Child<QComboBox>(d.get(), 1022)->setCurrentIndex(1);
  Child<QCheckBox>(d.get(), 1100)->setChecked(true);
  Child<QLineEdit>(d.get(), 1164)->setText("不保存");
  Child<QCheckBox>(d.get(), 1098)->setChecked(true);
  QTest::mouseClick(Child<QPushButton>(d.get(), 2), Qt::LeftButton);
  EXPECT_EQ(frame.speed, 2);
  EXPECT_TRUE(frame.scrolling);
  EXPECT_FALSE(frame.shown) << "only 确定 applies it";
  EXPECT_EQ(frame.text, "");
  EXPECT_EQ(CIniFile(Ini()).ReadString("Client", "bannerSpeex"), "2");
  EXPECT_EQ(CIniFile(Ini()).ReadString("Client", "isBannerRun"), "1");
  EXPECT_EQ(CIniFile(Ini()).ReadString("Client", "BannerStr"), "");
}

TEST_F(VideoBanner, OkStoresEverySettingAndANewDialogReadsThemBack) {
  auto d = Make();
  Child<QCheckBox>(d.get(), 1098)->setChecked(true);
  Child<QLineEdit>(d.get(), 1164)->setText("会议横幅");
  Child<QComboBox>(d.get(), 1021)->setCurrentIndex(1);
  Child<QComboBox>(d.get(), 1036)->setCurrentIndex(2);
  prompter.QueueColour(0x000000FF);  // red
  d->OnBannerColour();
  prompter.QueueColour(0x0000FF00);
  d->OnTextColour();
  d->OnOK();
  EXPECT_EQ(d->result(), QDialog::Accepted);
  EXPECT_TRUE(frame.shown);
  EXPECT_EQ(frame.text, "会议横幅");
  EXPECT_TRUE(frame.atBottom);
  EXPECT_EQ(frame.alignment, 2);
  EXPECT_EQ(frame.bannerColour, 0xFFFF0000u);
  const CIniFile ini(Ini());
  EXPECT_EQ(ini.ReadString("Client", "bannerColor"), "255") << "a COLORREF in the file";
  EXPECT_EQ(ini.ReadString("Client", "textColor"), std::to_string(0x00FF00));
  EXPECT_EQ(ini.ReadString("Client", "isHF"), "1");
  EXPECT_EQ(ini.ReadString("Client", "bannerSite"), "1");
  EXPECT_EQ(ini.ReadString("Client", "textSite"), "2");

  CClientSettings again(
      Ini(), std::make_unique<secret::DataProtection>("TandoraTest", (dir / "key").string(), false));
  again.LoadFromIni();
  EXPECT_EQ(again.GetBannerStr(), "会议横幅");
  EXPECT_EQ(ColourRefToArgb(again.GetBannerColor()), 0xFFFF0000u);
  EXPECT_EQ(again.GetIsHF(), 1);
  frame = BannerSettings{};
  frame.text = again.GetBannerStr();
  frame.atBottom = again.GetBannerSite() == 1;
  frame.alignment = again.GetTextSite();
  auto reopened = Make();
  EXPECT_TRUE(Child<QCheckBox>(reopened.get(), 1098)->isChecked()) << "isHF read at the opening";
  EXPECT_EQ(Child<QLineEdit>(reopened.get(), 1164)->text(), "会议横幅");
  EXPECT_EQ(Child<QComboBox>(reopened.get(), 1021)->currentIndex(), 1);
  EXPECT_EQ(Child<QComboBox>(reopened.get(), 1036)->currentIndex(), 2);
}

TEST_F(VideoBanner, SpeechToTextKeepsTheBannerOnAtTheTopAndANetworkCameraRefuses) {
  speech = true;
  auto d = Make();
  EXPECT_TRUE(Child<QCheckBox>(d.get(), 1098)->isChecked()) << "forced on at the opening";
  Child<QCheckBox>(d.get(), 1098)->setChecked(false);
  Child<QComboBox>(d.get(), 1021)->setCurrentIndex(1);
  d->OnOK();
  EXPECT_TRUE(frame.shown);
  EXPECT_FALSE(frame.atBottom);
  EXPECT_EQ(messages, std::vector<std::string>{CVideoBanner::kSpeechNeedsBanner});

  speech = false;
  networkCamera = true;
  frame = BannerSettings{};
  auto refused = Make();
  Child<QCheckBox>(refused.get(), 1098)->setChecked(true);
  Child<QLineEdit>(refused.get(), 1164)->setText("监控");
  refused->OnOK();
  EXPECT_EQ(prompter.LastText(), CVideoBanner::kNetworkCamera);
  EXPECT_EQ(refused->result(), QDialog::Accepted);
  EXPECT_FALSE(frame.shown) << "nothing applied";
  EXPECT_EQ(CIniFile(Ini()).ReadString("Client", "BannerStr"), "");
}

// --- The personal notes -------------------------------------------------------

struct PersonalNotes : ::testing::Test {
  void SetUp() override { App(); }
  std::unique_ptr<CNoteDlg> Make() {
    return std::make_unique<CNoteDlg>(CNoteDlg::Host{[this] {
                                                       ++requests;
                                                       return CNoteDlg::NoteSend::Sent;
                                                     },
                                                     [this](const std::string& rtf) {
                                                       submitted.push_back(rtf);
                                                       return tooLarge ? CNoteDlg::NoteSend::TooLarge
                                                                       : CNoteDlg::NoteSend::Sent;
                                                     }},
                                      prompter);
  }
  int requests = 0;
  bool tooLarge = false;
  std::vector<std::string> submitted;
  ui::ScriptedPrompter prompter;
};

TEST_F(PersonalNotes, RecordsCarryTheNoteOfTheOwnNameAndRoom) {
  const std::vector<uint8_t> r = NoteRecord(ControlType::NoteRequest, 3, "bob", {});
  ASSERT_GT(r.size(), 77u);
  EXPECT_EQ(r[0], 0xFF);
  EXPECT_EQ(r[1], 97);
  EXPECT_EQ(Field(r, 8, 4), std::string("bob\0", 4));
  EXPECT_EQ(r.back(), 0) << "the text's NUL ends the record";
  NoteFields f{"x", "x", "x"};
  CNoteDoc::ParseNoteNode(Field(r, 76, r.size() - 77), f);
  EXPECT_EQ(f, (NoteFields{"3", "bob", ""}));
  EXPECT_NE(Field(r, 76, r.size() - 77).find(R"(<NoteNode roomID="3" userName="bob" content="")"),
            std::string::npos);

  struct Case {
    std::string name;
    std::string field;  // GBK, up to the first NUL
  } names[] = {
      {std::string(30, 'n'), std::string(29, 'n')},
      {"一二三四五六七八九十一二三四五", CZqKernel_String::UTF82Ansi("一二三四五六七八九十一二三四")},
  };
  for (const Case& c : names) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> named = NoteRecord(ControlType::NoteSave, 3, c.name, "x");
    EXPECT_EQ(GetName(reinterpret_cast<const ControlPacket*>(named.data())->nameA), c.field);
    EXPECT_EQ(named[37], 0) << "a NUL stays in the field";
  }

  const std::string long_(5'000, 'a');
  const std::vector<uint8_t> big = NoteRecord(ControlType::NoteSave, 3, "bob", long_);
  EXPECT_GT(big.size(), 1000u) << "sized to its document, not cut at 1000 bytes";
  CNoteDoc::ParseNoteNode(Field(big, 76, big.size() - 77), f);
  EXPECT_EQ(f.content, long_);
  EXPECT_TRUE(NoteRecord(ControlType::NoteSave, 3, "bob", std::string(kMaxNoteRecord, 'a')).empty());

  // An answer with two nodes shows the second.
  NoteFields two;
  CNoteDoc::ParseNoteNode(R"(<Note><NoteNode roomID="3" userName="bob" content="one"/>)"
                          R"(<NoteNode roomID="3" userName="bob" content="two"/></Note>)",
                          two);
  EXPECT_EQ(two.content, "two");
}

TEST_F(PersonalNotes, TheDialogSubmitsAfterTheQuestionAndKeepsATooLargeNote) {
  auto d = Make();
  CRichEditCtrlEx* edit = d->Edit();
  EXPECT_EQ(edit->toPlainText(), CNoteDlg::kStartText);
  EXPECT_EQ(edit->DefaultCharFormat().fontFamilies().toStringList(), QStringList{"宋体"});
  EXPECT_EQ(edit->DefaultCharFormat().fontPointSize(), 10);
  d->RequestNote();
  EXPECT_EQ(requests, 1);

  edit->clear();
  QTextCursor cursor(edit->document());
  QTextCharFormat bold = edit->DefaultCharFormat();
  bold.setFontWeight(QFont::Bold);
  cursor.insertText("加粗的中文", bold);
  prompter.QueueAnswer(false);
  d->SubmitNote();
  EXPECT_EQ(prompter.LastText(), CNoteDlg::kQuestion);
  EXPECT_TRUE(submitted.empty()) << "No sends nothing";
  prompter.QueueAnswer(true);
  d->SubmitNote();
  ASSERT_EQ(submitted.size(), 1u);

  // What was sent shows the same again in another dialog.
  auto other = Make();
  other->SetNoteText(submitted[0]);
  EXPECT_EQ(other->Edit()->toPlainText(), "加粗的中文");
  QTextCursor at(other->Edit()->document());
  at.setPosition(2);
  EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
  other->show();
  Save(other.get(), "notes-dialog.png");

  tooLarge = true;
  prompter.QueueAnswer(true);
  d->SubmitNote();
  EXPECT_EQ(prompter.LastText(), CNoteDlg::kTooLarge);
  EXPECT_EQ(edit->toPlainText(), "加粗的中文") << "the text stays";
}

TEST_F(PersonalNotes, ReceivedNotesAreRtfOrPlainTextAndNeverMarkup) {
  auto d = Make();
  ProgramContent content(nullptr);
  content.ShowNote("{\\rtf1 dropped}");  // no dialog attached: dropped
  EXPECT_EQ(d->Edit()->toPlainText(), CNoteDlg::kStartText);
  content.SetNotes(d.get());
  struct Case {
    const char* name;
    std::string rtf;
    QString shown;
  } cases[] = {
      {"markup in RTF stays text", "{\\rtf1\\ansi <b>x</b> <img src=a.png>}", "<b>x</b> <img src=a.png>"},
      {"unknown words and destinations are skipped",
       "{\\rtf1\\ansi\\unknownword12 a{\\*\\evil {\\object b}}c{\\pict 0102}}", "ac"},
      {"a text that is not RTF comes as plain text", "<h1>title</h1>", "<h1>title</h1>"},
      {"cut short", "{\\rtf1\\ansi abc\\b", "abc"},
      {"nested too deep", std::string("{\\rtf1 ") + std::string(5000, '{') + "x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    content.ShowNote(c.rtf);
    if (std::string(c.name) == "nested too deep") {
      EXPECT_FALSE(d->Edit()->toPlainText().contains("<")) << "shown as text, whatever it holds";
    } else {
      EXPECT_EQ(d->Edit()->toPlainText(), c.shown);
    }
    EXPECT_TRUE(d->Edit()->document()->toHtml().indexOf("<img") < 0) << "no picture was made";
  }
  content.SetNotes(nullptr);
}

}  // namespace
