/*
 * Implements TopMostWindow for a Qt widget by switching its stay-on-top flag while keeping the
 * window's place and visibility.
 */
#include "client/ui/widget_top_most.h"

namespace orvik::client {

void WidgetTopMost::SetTopMost(bool onTop) {
  // An unchanged flag returns early, so repeated calls neither hide nor re-show the window.
  if (!window_ || window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
  const bool visible = window_->isVisible();
  const QRect geometry = window_->geometry();
  window_->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);  // hides a shown window
  window_->setGeometry(geometry);
  if (visible) {
    // The attribute's earlier value is put back afterwards, so later shows activate as they did
    // before.
    const bool withoutActivating = window_->testAttribute(Qt::WA_ShowWithoutActivating);
    window_->setAttribute(Qt::WA_ShowWithoutActivating, true);
    window_->show();
    window_->setAttribute(Qt::WA_ShowWithoutActivating, withoutActivating);
  }
}

}  // namespace orvik::client
