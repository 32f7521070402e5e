// The date field of the room pages: an editable combo box whose drop-down
// is a calendar. A picked day gives "%d-%d-%d" (no leading zeros); the
// pop-up's "无限制" button gives "无限制", which stands for no date.
// Closing the pop-up without a pick keeps the field as it was, or, when
// the field is set so (the client's room page), gives "无限制" too.
#pragma once

#include <QCalendarWidget>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QPointer>

class CDatePickerCombo : public QComboBox {
 public:
  static constexpr const char* kNoDate = "无限制";

  explicit CDatePickerCombo(QWidget* parent = nullptr);

  // Whether a pop-up closed without a pick leaves "无限制".
  void SetNoDateOnDismiss(bool on) { m_noDateOnDismiss = on; }

  void showPopup() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hidePopup() override;

  // The text of one day.
  static QString DayText(const QDate& day);
  // The field's text with "无限制" read as empty.
  std::string DateText() const;
  // Shows a stored date text (its day part), or "无限制" when empty.
  void SetDateText(const std::string& text);

  // The pop-up while it is open (tests pick in it).
  QCalendarWidget* Calendar() const { return m_calendar; }
  void Pick(const QDate& day);
  void PickNoDate();
  // Closes the pop-up without a pick, as a click outside it does.
  void Dismiss();

 private:
  void setFieldText(const QString& text);

  // A widget's pointer, not the frame's: the filter sees the pop-up's last
  // events while it is destroyed, when it is no longer a frame.
  QPointer<QWidget> m_popup;
  QPointer<QCalendarWidget> m_calendar;
  bool m_noDateOnDismiss = false;
  bool m_picked = false;
};
