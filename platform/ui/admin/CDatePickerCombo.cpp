#include "ui/admin/CDatePickerCombo.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDatePickerCombo::CDatePickerCombo(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setFieldText(kNoDate);
}

QString CDatePickerCombo::DayText(const QDate& day) {
  return QString("%1-%2-%3").arg(day.year()).arg(day.month()).arg(day.day());
}

std::string CDatePickerCombo::DateText() const {
  const QString t = currentText().trimmed();
  return t == kNoDate ? std::string() : t.toStdString();
}

void CDatePickerCombo::SetDateText(const std::string& text) {
  // The stored form carries a time of day; the field shows the day.
  const std::string day = text.substr(0, text.find(' '));
  setFieldText(day.empty() ? QString(kNoDate) : QString::fromStdString(day));
}

void CDatePickerCombo::setFieldText(const QString& text) {
  setEditText(text);
  if (lineEdit()) lineEdit()->selectAll();
}

void CDatePickerCombo::showPopup() {
  if (m_popup && m_popup->isVisible()) return;
  // Only the calendar drops down, never the combo box's own list.
  auto* popup = new QFrame(this, Qt::Popup);
  m_popup = popup;
  popup->setAttribute(Qt::WA_DeleteOnClose);
  m_picked = false;
  popup->installEventFilter(this);
  popup->setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(popup);
  layout->setContentsMargins(2, 2, 2, 2);
  m_calendar = new QCalendarWidget;
  m_calendar->setGridVisible(true);
  const QDate shown = QDate::fromString(currentText().trimmed(), "yyyy-M-d");
  if (shown.isValid()) m_calendar->setSelectedDate(shown);
  layout->addWidget(m_calendar);
  auto* row = new QHBoxLayout;
  auto* today = new QPushButton("今天");
  auto* none = new QPushButton(kNoDate);
  row->addWidget(today);
  row->addStretch();
  row->addWidget(none);
  layout->addLayout(row);
  connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate& d) { Pick(d); });
  connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate& d) { Pick(d); });
  connect(today, &QPushButton::clicked, this, [this] { Pick(QDate::currentDate()); });
  connect(none, &QPushButton::clicked, this, [this] { PickNoDate(); });
  m_popup->adjustSize();
  // The right edge at the field's right edge, the top at its bottom.
  const QPoint corner = mapToGlobal(QPoint(width(), height()));
  m_popup->move(corner.x() - m_popup->width(), corner.y());
  m_popup->show();
}

void CDatePickerCombo::hidePopup() {
  if (m_popup && m_popup->isVisible()) m_popup->close();
  QComboBox::hidePopup();
}

void CDatePickerCombo::Pick(const QDate& day) {
  m_picked = true;
  setFieldText(DayText(day));
  hidePopup();
}

void CDatePickerCombo::PickNoDate() {
  m_picked = true;
  setFieldText(kNoDate);
  hidePopup();
}

bool CDatePickerCombo::eventFilter(QObject* watched, QEvent* event) {
  // The pop-up's own events are only looked at: the combo box's filter is
  // for its line edit and list, not for a window of ours.
  if (watched != m_popup.data()) return QComboBox::eventFilter(watched, event);
  // Hidden at once when closed: the field is set before the next event.
  if (event->type() == QEvent::Hide && !m_picked && m_noDateOnDismiss) {
    m_picked = true;
    setFieldText(kNoDate);
  }
  return false;
}

void CDatePickerCombo::Dismiss() {
  if (m_popup && m_popup->isVisible()) m_popup->close();
}
