#include "client/screen/ShareBarDocking.h"

namespace sharebar {

Box StartBox(int screenWidth, int width, int height) {
  return {screenWidth / 2 - width / 2, 0, screenWidth / 2 - width / 2 + width, height};
}

Side DockAtStart(Box& box, int screenWidth) {
  Side side = kUndocked;
  if (box.left < kSnap) {
    side = kLeft;
    if (box.left != 0 && box.right != kStrip) box.MoveTo(0, box.top);
  } else if (box.right > screenWidth - kSnap) {
    side = kRight;
    if (box.right != screenWidth && box.left != screenWidth - kStrip)
      box.MoveTo(screenWidth - box.Width(), box.top);
  }
  if (box.top < kSnap) {
    side = kTop;
    if (box.top != 0 && box.bottom != kStrip) box.MoveTo(box.left, 0);
  }
  return side;
}

Side DockWhileMoving(Side side, Box& box, Point pointer, int screenWidth) {
  const auto snapSides = [&] {
    if (box.left < kSnap)
      box.MoveTo(0, box.top);
    else if (box.right + kSnap > screenWidth)
      box.MoveTo(screenWidth - box.Width(), box.top);
  };
  switch (side) {
    case kUndocked:
      if (box.top < kSnap) {
        side = kTop;
        box.MoveTo(box.left, 0);
      }
      if (box.left < kSnap) {
        side = kLeft;
        box.MoveTo(0, box.top);
      } else if (box.right + kSnap > screenWidth) {
        side = kRight;
        box.MoveTo(screenWidth - box.Width(), box.top);
      }
      return side;
    case kTop:
      if (pointer.y > kSnap) {
        box.MoveTo(box.left, kSnap);
        return kUndocked;
      }
      box.MoveTo(box.left, 0);
      snapSides();
      return kTop;
    case kLeft:
      if (pointer.x > box.right) {
        box.MoveTo(kSnap, box.top);
        return kUndocked;
      }
      box.MoveTo(0, box.top < kSnap ? 0 : box.top);
      return kLeft;
    case kRight:
      if (pointer.x < box.left) {
        box.MoveTo(box.left - kSnap, box.top);
        return kUndocked;
      }
      box.MoveTo(screenWidth - box.Width(), box.top < kSnap ? 0 : box.top);
      return kRight;
  }
  return side;
}

std::optional<Slide> SlideOut(Side side, const Box& box, int screenWidth) {
  switch (side) {
    case kTop:
      return Slide{{0, -(box.bottom / 2)}, {box.left, kStrip - box.Height()}};
    case kLeft:
      return Slide{{-(box.right / 2), 0}, {kStrip - box.Width(), box.top}};
    case kRight:
      return Slide{{(screenWidth - box.left) / 2, 0}, {screenWidth - kStrip, box.top}};
    case kUndocked:
      break;
  }
  return std::nullopt;
}

std::optional<Slide> SlideIn(Side side, const Box& box, int screenWidth) {
  switch (side) {
    case kTop:
      return Slide{{0, -(box.top / 2)}, {box.left, 0}};
    case kLeft:
      return Slide{{-(box.left / 2), 0}, {0, box.top}};
    case kRight:
      return Slide{{(screenWidth - box.right) / 2, 0}, {screenWidth - box.Width(), box.top}};
    case kUndocked:
      break;
  }
  return std::nullopt;
}

}  // namespace sharebar
