// The canvas's undo and redo history: a list of steps and a position; the
// steps before the position are done, those from it on are undone. A new
// step after undos ends the redo branch. Steps share their items with the
// canvas's list; an item lives while either holds it.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "client/screen/annotation/CDrawItem.h"

using DrawItemPtr = std::shared_ptr<CDrawItem>;

struct HistoryStep {
  enum Kind { Add = 0, Erase = 1 };
  Kind kind = Add;
  std::vector<DrawItemPtr> items;
};

class CDrawHistory {
 public:
  void PushAdd(DrawItemPtr item);
  // Nothing for an empty list.
  void PushErase(const std::vector<DrawItemPtr>& items);
  bool CanUndo() const { return m_position > 0; }
  bool CanRedo() const { return m_position < m_steps.size(); }
  bool Undo(HistoryStep& step);
  bool Redo(HistoryStep& step);
  void Clear();
  void CollectItems(std::set<CDrawItem*>& items) const;
  size_t StepCount() const { return m_steps.size(); }
  size_t Position() const { return m_position; }

 private:
  void Append(HistoryStep step);

  std::vector<HistoryStep> m_steps;
  size_t m_position = 0;
};
