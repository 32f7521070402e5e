// The virtual background picker (template 357, "选择虚拟背景"): "空白" (no
// replacement), the first seven pictures of the BackgroundImage folder as
// thumbnails, or any picture file through "自定义背景". Every choice goes to
// the own camera's grabber at once; the main frame keeps the selection, the
// path and whether replacement is on when the dialog ends (OK or Cancel).
#pragma once

#include <QDialog>
#include <QImage>
#include <QSize>
#include <functional>
#include <string>
#include <vector>

class CFrameGrabber;
class QListWidget;
class QPushButton;
namespace ui {
class Prompter;
}

struct BgSelectOptions {
  std::string folder;  // the pictures' folder; empty: background::BackgroundFolder()
  int dpi = 0;         // the screen's vertical dots per inch; 0: the screen's own
};

class CBgSelectDlg : public QDialog {
  Q_OBJECT

 public:
  struct Hooks {
    // The own video is put on screen before a picture is applied.
    std::function<void()> showOwnVideo;
    // The main frame's background-on flag.
    std::function<void(bool on)> setBackgroundOn;
    // The custom picture's path to the application profile.
    std::function<void(const std::string& path)> writeCustomPath;
  };

  // `grabber` is the own camera engine's (null: no engine, choices change
  // nothing but the remembered values); `selection` the remembered index.
  CBgSelectDlg(Hooks hooks, ui::Prompter& prompter, CFrameGrabber* grabber, int selection,
               QWidget* parent = nullptr, BgSelectOptions options = {});

  int Selection() const { return m_selection; }
  const std::string& PicturePath() const { return m_picturePath; }
  // The path of each list item; entry 0 ("空白") is empty.
  const std::vector<std::string>& Paths() const { return m_paths; }
  QSize ThumbnailSize() const { return m_thumbnail; }
  int FrameWidth() const { return m_frameWidth; }

  // The picture as exactly width x height: scaled by the smaller of the two
  // ratios, centred on 0xF0F0F0; null when the file cannot be read.
  static QImage MakeThumbnail(const std::string& path, int width, int height);
  // The thumbnail size and the selection frame's width for a screen of
  // `dpi` dots per inch.
  static QSize ThumbnailSizeFor(int dpi);
  static int FrameWidthFor(int dpi);

  QListWidget* m_list;          // 1102
  QPushButton* m_ok;            // 1, "确定"
  QPushButton* m_customButton;  // 2, "自定义背景"

 private:
  void addPictures(const std::string& folder);
  void choose(int row);
  void chooseCustom();
  void apply(const std::string& path);

  Hooks m_hooks;
  ui::Prompter& m_prompter;
  CFrameGrabber* m_grabber;
  int m_selection;
  std::string m_picturePath;
  std::vector<std::string> m_paths;
  QSize m_thumbnail;
  int m_frameWidth;
};
