#include "client/screen/annotation/CDrawHistory.h"

void CDrawHistory::Append(HistoryStep step) {
  m_steps.resize(m_position);
  m_steps.push_back(std::move(step));
  m_position = m_steps.size();
}

void CDrawHistory::PushAdd(DrawItemPtr item) { Append({HistoryStep::Add, {std::move(item)}}); }

void CDrawHistory::PushErase(const std::vector<DrawItemPtr>& items) {
  if (items.empty()) return;
  Append({HistoryStep::Erase, items});
}

bool CDrawHistory::Undo(HistoryStep& step) {
  if (!CanUndo()) return false;
  step = m_steps[--m_position];
  return true;
}

bool CDrawHistory::Redo(HistoryStep& step) {
  if (!CanRedo()) return false;
  step = m_steps[m_position++];
  return true;
}

void CDrawHistory::Clear() {
  m_steps.clear();
  m_position = 0;
}

void CDrawHistory::CollectItems(std::set<CDrawItem*>& items) const {
  for (const HistoryStep& s : m_steps)
    for (const DrawItemPtr& i : s.items) items.insert(i.get());
}
