// The choice of what the own screen sharing shows: the whole screen, one
// of the other monitors or another program's window, each with a
// thumbnail in a list rebuilt every second; the screen quality and frame
// rate kept in the settings, and the meeting's audio input. Saving
// retargets the sharer's grabber.
//
// Threads: the window thread only.
#pragma once

#include <QDialog>
#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/WindowCatalog.h"

class CScreenGrabber;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

// What the dialog asks of the main window.
class ScreenSourceHost {
 public:
  virtual ~ScreenSourceHost() = default;
  // The own sharer's sending flag.
  virtual bool SharerSending() = 0;
  // The settings' screenQuality (2, 3, 4) and screenFps (3..20).
  virtual int ScreenQuality() = 0;
  virtual int ScreenFps() = 0;
  // Written to the settings; the quality also to the running sharer.
  virtual void SetScreenQuality(int quality) = 0;
  virtual void SetScreenFps(int fps) = 0;
  // 0 the microphone, 1 the computer's sound, 2 both: the input mixer, the
  // computer-sound capture, ScreenAudioMode and noise suppression follow.
  virtual int AudioInputMode() = 0;
  virtual void SetAudioInputMode(int mode) = 0;
  virtual bool HasComputerSound() = 0;
  // The video view's split area (0: none).
  virtual uint32_t SplitAreaWindow() = 0;
  virtual void PostSystemMessage(const std::string& text) = 0;
};

class CScreenShareModuleDlg : public QDialog {
 public:
  struct Source {
    enum class Kind { Screen, Monitor, Window } kind = Kind::Screen;
    uint32_t window = 0;  // Window
    std::string monitor;  // Monitor: the name the grabber selects by
    std::string text;
    desktop::Rect rect;  // Monitor
    bool minimised = false;
  };
  struct Sizes {
    int thumbWidth, thumbHeight, cellWidth, cellHeight, left, top;
  };
  static constexpr int kRefreshMs = 1000;
  static constexpr int kColumns = 4;

  // From the dialog's vertical dots per inch.
  static Sizes SizesFor(double dpi);
  // Item k's cell origin in the list.
  static QPoint CellOrigin(int k, const Sizes& sizes);
  // The list's items in order: the whole screen, the monitors other than
  // the primary one, then the windows (never the split area).
  static std::vector<Source> ListSources(const std::vector<desktop::SharableWindow>& windows,
                                         const std::vector<desktop::NamedMonitor>& monitors,
                                         uint32_t splitArea);

  // `grabber` may be null (then saving retargets nothing).
  CScreenShareModuleDlg(ScreenSourceHost& host, desktop::WindowCatalog& catalog, CScreenGrabber* grabber,
                        QWidget* parent = nullptr);
  ~CScreenShareModuleDlg() override;

  void RefreshSources();
  void Save();
  void OnAudioInputChanged(int entry);

  // For the tests and the callers.
  const std::vector<Source>& Sources() const { return m_sources; }
  int SelectedItem() const;
  void SelectItem(int item);
  QListWidget* List() const { return m_list; }
  QComboBox* QualityBox() const { return m_quality; }
  QComboBox* FrameRateBox() const { return m_frameRate; }
  QComboBox* AudioBox() const { return m_audio; }
  QPushButton* SaveButton() const { return m_save; }
  QString StatusText() const;
  const Sizes& CellSizes() const { return m_sizes; }
  QTimer* RefreshTimer() const { return m_timer; }

 private:
  void onSelectionChanged();
  bool saveAllowed() const;
  QImage thumbnail(const Source& source);

  ScreenSourceHost& m_host;
  desktop::WindowCatalog& m_catalog;
  CScreenGrabber* m_grabber;
  Sizes m_sizes{};
  std::vector<Source> m_sources;
  bool m_refreshing = false;
  QListWidget* m_list = nullptr;
  QLabel* m_picture = nullptr;
  QLabel* m_status = nullptr;
  QComboBox* m_quality = nullptr;
  QComboBox* m_frameRate = nullptr;
  QComboBox* m_audio = nullptr;
  QPushButton* m_save = nullptr;
  QPushButton* m_close = nullptr;
  QTimer* m_timer = nullptr;
};
