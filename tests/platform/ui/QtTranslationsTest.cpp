// Qt's standard buttons in Chinese once the programs' start has installed
// Qt's own catalogue: the texts of a message box's buttons, and the box
// grabbed to PNG under build/artifacts/first-trial.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <filesystem>

#include "support/BuildPath.h"
#include "ui/QtTranslations.h"

namespace {

TEST(FirstTrialStandardButtons, MessageBoxButtonsAreChinese) {
  int argc = 1;
  char name[] = "platform_ui_widgets_test";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QMessageBox english(QMessageBox::Question, "提示", "是否退出?", QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(english.button(QMessageBox::Yes)->text(), "&Yes") << "Qt's own text without the catalogue";

  ASSERT_TRUE(ui::InstallQtChineseTranslations(app)) << "qt6-translations-l10n is not installed";
  QMessageBox box(QMessageBox::Question, "提示", "是否退出?",
                  QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
  const struct {
    QMessageBox::StandardButton button;
    const char* text;
  } cases[] = {{QMessageBox::Ok, "确定"},
               {QMessageBox::Cancel, "取消"},
               {QMessageBox::Yes, "是"},
               {QMessageBox::No, "否"}};
  for (const auto& c : cases) {
    // Mnemonics aside ("是(&Y)"), the text is the Chinese word.
    QString text = box.button(c.button)->text();
    text.remove(QRegularExpression("\\(&.\\)|&"));
    EXPECT_EQ(text.toStdString(), c.text);
  }
  box.show();
  std::filesystem::create_directories(FIRST_TRIAL_DIR);
  EXPECT_TRUE(box.grab().save(QString(FIRST_TRIAL_DIR) + "/standard-buttons.png"));
}

}  // namespace
