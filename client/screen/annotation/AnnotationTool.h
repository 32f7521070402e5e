// The screen annotation tool's entry points, for the sharing bar's
// "注释工具" and the screen-share view's "屏幕工具" (through the main
// window's slot): one toolbar at most, on the window thread only. Opening
// an open tool makes nothing new; the toolbar's close button and
// CloseAnnotationToolbar both end in closed.
#pragma once

#include <string>

#include "client/screen/annotation/CToolbarWnd.h"

// What the tool uses of the program; set before the first opening (the
// main window does). Without it the pen starts red and is not kept.
void SetAnnotationServices(CToolbarWnd::Services services);

bool IsAnnotationToolbarOpen();
bool OpenAnnotationToolbar();
void CloseAnnotationToolbar();
// Clears the record of the open toolbar once its window has gone.
void ReleaseAnnotationToolbar();
// The open toolbar, null when the tool is closed.
CToolbarWnd* AnnotationToolbar();

// False on an X display without a compositing manager, where the canvas
// cannot be see-through.
bool AnnotationCompositing();

// The full path of one of the tool's pictures, or empty: from the
// executable's folder and up to four of its parents, first
// "drawScreenMFC/images/NAME", then "images/NAME".
std::string FindAnnotationImage(const std::string& name);
// The same from a given folder (what tests use).
std::string FindAnnotationImageFrom(const std::string& folder, const std::string& name);
