// What the two sign-in lists share: their columns and font, and a control
// in its titled group.
#pragma once

#include <QFont>
#include <QGroupBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "client/controls/ReportList.h"

inline void SetUpSignInList(QTableWidget& list) {
  SetUpReportList(list, {{"序号", 50}, {"签到时间", 200}, {"签到人数", 120}, {"签到状态", 120}}, true);
  QFont font("Arial");
  font.setPixelSize(14 * list.logicalDpiX() / 96);
  list.setFont(font);
}

inline QGroupBox* Grouped(const char* title, QWidget* control, QWidget* parent) {
  auto* group = new QGroupBox(QString::fromUtf8(title), parent);
  auto* layout = new QVBoxLayout(group);
  layout->addWidget(control);
  return group;
}
