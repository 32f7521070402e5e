// The share-type dialog of the speak request on Qt's offscreen platform:
// its first state, its check rules and the choice "申请" hands on.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <optional>

#include "client/screen/ui/CSelShareTypeDlg.h"
#include "support/BuildPath.h"
#include "support/OffscreenApp.h"

TEST(ScreenDialogsShareType, ChecksAndTheChoice) {
  testsupport::App();
  std::optional<speakrequest::Choice> asked;
  CSelShareTypeDlg dialog([&](const speakrequest::Choice& c) { asked = c; });
  dialog.show();
  EXPECT_EQ(dialog.windowTitle().toStdString(), "请选择申请发言的类型");
  EXPECT_TRUE(dialog.Audio()->isChecked());
  EXPECT_TRUE(dialog.Video()->isChecked());
  EXPECT_FALSE(dialog.Screen()->isChecked());
  EXPECT_FALSE(dialog.Document()->isChecked());
  QDir().mkpath(ARTIFACT_DIR);
  EXPECT_TRUE(dialog.grab().save(QString(ARTIFACT_DIR) + "/share-type-dialog.png"));

  dialog.Audio()->click();  // cannot be cleared
  EXPECT_TRUE(dialog.Audio()->isChecked());
  dialog.Screen()->click();
  dialog.Document()->click();
  EXPECT_FALSE(dialog.Screen()->isChecked());
  EXPECT_TRUE(dialog.Document()->isChecked());
  dialog.Screen()->click();
  EXPECT_FALSE(dialog.Document()->isChecked());
  dialog.Video()->click();
  dialog.accept();
  ASSERT_TRUE(asked);
  EXPECT_FALSE(asked->video);
  EXPECT_TRUE(asked->screen);
  EXPECT_FALSE(asked->document);
  EXPECT_FALSE(dialog.isVisible());

  asked.reset();
  CSelShareTypeDlg cancelled([&](const speakrequest::Choice& c) { asked = c; });
  cancelled.show();
  cancelled.reject();
  EXPECT_FALSE(asked);
}
