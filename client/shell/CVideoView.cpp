#include "client/shell/CVideoView.h"

#include "render/VideoWidget.h"

CVideoView::CVideoView(QWidget* parent) : CPaneView(new render::VideoWidget, parent) {}

render::VideoWidget* CVideoView::Picture() const { return static_cast<render::VideoWidget*>(ClientWindow()); }
