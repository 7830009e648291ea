/*
 * Screen geometry helpers. WindowArea finds the usable area of the screen a widget is on.
 * InsideArea shrinks that area by the window's frame, and FitOnScreen clamps a wanted rectangle's
 * size and then its position into an area.
 */
#include "client/ui/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace orvik::client {

QRect WindowArea(const QWidget* near) {
  const QScreen* screen = near != nullptr ? near->screen() : nullptr;
  // Falls back to the primary screen, and then to a fixed 1024 by 768 area when no screen is
  // known.
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QRect InsideArea(const QWidget* window) {
  // A title bar and thin borders, until the window has a frame of its own.
  QMargins frame(4, 30, 4, 4);
  const QWindow* handle = window != nullptr ? window->windowHandle() : nullptr;
  if (handle != nullptr && !handle->frameMargins().isNull()) frame = handle->frameMargins();
  // The top margin is added to the bottom as well. Example: margins 4,30,4,4 on a 1920 by 1040
  // area give an inside of 1912 by 976 starting at (4,30).
  frame.setBottom(frame.bottom() + frame.top());
  return WindowArea(window).marginsRemoved(frame);
}

QRect FitOnScreen(const QRect& wanted, const QRect& area) {
  const int width = std::clamp(wanted.width(), 1, std::max(area.width(), 1));
  const int height = std::clamp(wanted.height(), 1, std::max(area.height(), 1));
  // The size is cut first, then the position is clamped. Example: left 1900 and width 300 in an
  // area 0..1920 keeps width 300 and moves left to 1620.
  const int left = std::clamp(wanted.left(), area.left(), area.left() + area.width() - width);
  const int top = std::clamp(wanted.top(), area.top(), area.top() + area.height() - height);
  return QRect(left, top, width, height);
}

}  // namespace orvik::client
