#include "client/shell/CVideoConferenceVideoView.h"

#include <QToolBar>
#include <QToolButton>

#include "client/protocol/VideoLayout.h"
#include "client/shell/CVideoDlg.h"
#include "render/VideoWidget.h"

// The toolbar's buttons: command, tool tip, caption.
const CVideoConferenceVideoView::Button CVideoConferenceVideoView::kButtons[17] = {
    {33782, "选择视频模式", "视频模式"},
    {32782, "一分屏模式", "1"},
    {33791, "二分屏模式", "2"},
    {32783, "四分屏模式", "4"},
    {32784, "六分屏模式", "6"},
    {32785, "八分屏模式", "8"},
    {32787, "九分屏模式", "9"},
    {32794, "12分屏模式", "12"},
    {32786, "16分屏模式", "16"},
    {32788, "二十五分屏模式", "25"},
    {33787, "选择窗口模式", "窗口"},
    {33785, "右边视频框是否关闭", "视频框"},
    {33786, "是否关闭文本信息框", "文本"},
    {33789, "横幅", "横幅"},
    {33790, "视频轮巡", "轮巡"},
    {33792, "双屏显示", "双屏"},
    {33788, "全屏", "全屏"},
};

CVideoConferenceVideoView::CVideoConferenceVideoView(QWidget* parent) : CVideoConferenceView(parent) {
  setObjectName("CVideoConferenceVideoView");
  m_toolBar = new QToolBar(this);
  m_toolBar->setObjectName(QString::number(0xE800));
  m_toolBar->setMovable(false);
  QFont font;
  font.setFamilies({"SimSun", "Noto Sans CJK SC", "WenQuanYi Micro Hei"});
  font.setPixelSize(12);
  font.setWeight(QFont::Light);
  for (size_t i = 0; i < std::size(kButtons); ++i) {
    auto* b = new QToolButton(m_toolBar);
    b->setObjectName(QString::number(kButtons[i].command));
    b->setText(QString::fromUtf8(kButtons[i].caption));
    b->setToolTip(QString::fromUtf8(kButtons[i].tip));
    b->setFont(font);
    b->setFixedSize(i == 0 ? 70 : 42, 34);
    // No button keeps the keyboard focus (it would look chosen); the split
    // buttons show the active split pressed.
    b->setFocusPolicy(Qt::NoFocus);
    b->setCheckable(splitOfButton(kButtons[i].command) != nullptr);
    connect(b, &QToolButton::clicked, this, [this, id = kButtons[i].command] {
      if (m_onCommand) m_onCommand(id);
      markActiveSplit();  // a click that changed nothing leaves the mark where it was
    });
    m_toolBar->addWidget(b);
  }
  m_dialog = new CVideoDlg(this);
  m_dialog->SetResizeHandler([this] { ApplyLayout(); });
  placeDialog();
}

bool CVideoConferenceVideoView::RequestLayout(int panes) {
  const videolayout::LayoutRequest r = videolayout::RequestPanes(m_paneCount, panes);
  if (!r.apply) return false;
  m_paneCount = r.panes;
  ApplyLayout();
  return true;
}

void CVideoConferenceVideoView::placeWindow(int slot, const QRect& rect, bool show) {
  QWidget* w = m_dialog->Window(slot);
  if (!w || w->isWindow()) return;  // a window shown full screen stays there
  if (show) {
    w->setGeometry(rect);
    w->show();
  } else {
    w->setGeometry(0, 0, 0, 0);
    w->hide();
  }
}

void CVideoConferenceVideoView::ApplyLayout() {
  const auto rects = videolayout::LayoutPanes(m_paneCount, m_dialog->width(), m_dialog->height());
  std::vector<QRect> panes;
  for (int slot = 0; slot < videolayout::kVideoViewWindows; ++slot) {
    const bool show = slot < static_cast<int>(rects.size());
    if (show) panes.emplace_back(rects[slot].x, rects[slot].y, rects[slot].width, rects[slot].height);
    // Each picture sits inside its pane's border, above its caption.
    const QRect picture = show ? CVideoDlg::PictureRect(panes.back()) : QRect();
    placeWindow(slot, picture, show && !picture.isEmpty());
  }
  if (QWidget* frame = m_dialog->Control(videolayout::kHiddenFrameControl)) frame->hide();
  m_dialog->SetPanes(std::move(panes));
  markActiveSplit();
  ++m_layouts;
}

void CVideoConferenceVideoView::markActiveSplit() {
  // The split button of the pane count shows pressed, the others not.
  const videolayout::SplitCommand* active = videolayout::SplitByPanes(m_paneCount);
  for (const Button& b : kButtons) {
    const videolayout::SplitCommand* split = splitOfButton(b.command);
    if (!split) continue;
    if (auto* button = m_toolBar->findChild<QToolButton*>(QString::number(b.command)))
      button->setChecked(split == active);
  }
}

const videolayout::SplitCommand* CVideoConferenceVideoView::splitOfButton(int command) {
  // The toolbar's split buttons, in their order, and their pane counts.
  constexpr std::pair<int, int> kSplitButtons[] = {{32782, 1},  {33791, 2},  {32783, 4},
                                                   {32784, 6},  {32785, 8},  {32787, 9},
                                                   {32794, 12}, {32786, 16}, {32788, 25}};
  for (auto [button, panes] : kSplitButtons)
    if (button == command) return videolayout::SplitByPanes(panes);
  return nullptr;
}

void CVideoConferenceVideoView::SetDialogDetached(bool detached) {
  m_detached = detached;
  if (!detached) placeDialog();
}

void CVideoConferenceVideoView::resizeEvent(QResizeEvent* event) {
  CVideoConferenceView::resizeEvent(event);
  placeDialog();
}

void CVideoConferenceVideoView::placeDialog() {
  const int top = m_toolBar->sizeHint().height();
  m_toolBar->setGeometry(0, 0, width(), top);
  if (m_detached || m_dialog->isWindow()) return;
  // The dialog's resize applies the layout.
  m_dialog->setGeometry(0, top, width(), std::max(0, height() - top));
}
