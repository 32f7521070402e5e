// What the chairman's client tells the room of its layout: the split code
// and the window-layout model it showed last, and whether a new one goes
// out. Both start undefined, so the first chairman command always sends.
#pragma once

#include <optional>

class LayoutSync {
 public:
  struct Facts {
    bool chairman = false;
    int conferenceMode = 0;  // 1: chairman control
    bool pollingRunning = false;
    bool splitScreenSync = false;
  };

  // A split or view code shown. True when it goes to the room. While the
  // chairman polls videos, or the split screen is shared, the code is not
  // even remembered.
  bool SyncActiveLayout(int code, const Facts& facts);
  // A layout model applied: as above, without the polling rule.
  bool SyncLayoutModel(int model, const Facts& facts);
  // "Apply and synchronise" of the model dialog (its caller checked the
  // chairman right): true when the model differs from the one synchronised
  // last, which it becomes.
  bool SyncLayoutModelNow(int model);

  // The code shown without telling the room (split-screen sharing sends its own).
  void RememberActiveLayout(int code) { m_activeLayout = code; }
  std::optional<int> ActiveLayout() const { return m_activeLayout; }
  std::optional<int> LayoutModel() const { return m_layoutModel; }

 private:
  static bool remember(std::optional<int>& last, int value, const Facts& facts);

  std::optional<int> m_activeLayout, m_layoutModel;
};
