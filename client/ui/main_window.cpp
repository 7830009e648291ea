/*
 * Builds the splash window: a white, self-filling background, an artwork label and two bold serif
 * title captions that stay hidden until PlaceCaptions sets them out by the form's cell height.
 * Closing is always accepted, and only a close the user makes emits closed.
 */
#include "client/ui/main_window.h"

#include <QCloseEvent>
#include <QPixmap>

#include "client/ui/widget_look.h"

namespace orvik::client {

MainWindow::MainWindow()
    : artwork_(new QLabel(this)), title1_(new QLabel(this)), title2_(new QLabel(this)) {
  setWindowTitle("OrvikLink");
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  setAutoFillBackground(true);
  QFont font("Liberation Serif");
  font.setPointSizeF(14.25);
  font.setBold(true);
  title1_->setFont(font);
  font.setPointSizeF(18);
  title2_->setFont(font);
  title1_->setText("    Welcome to ...");
  title2_->setText("           OrvikLink");
  title1_->hide();
  title2_->hide();
}

void MainWindow::LoadSplash(const std::string& folder) {
  QPixmap picture;
  // The first file that loads wins. When neither loads, the label gets an empty pixmap. The folder
  // is joined to the name as it stands, so it must end with its separator.
  for (const char* name : {"startup.gif", "orvik.gif"}) {
    if (picture.load(FromLatin1(folder + name))) break;
  }
  artwork_->setPixmap(picture);
  artwork_->adjustSize();
}

void MainWindow::PlaceCaptions(double cellHeight) {
  title1_->adjustSize();
  title2_->adjustSize();
  // With a cellHeight of 240, the first caption sits at Pixels(720), and the second sits below the
  // first's bottom edge plus Pixels(120).
  title1_->move(0, static_cast<int>(Pixels(3 * cellHeight)));
  title2_->move(0, title1_->y() + title1_->height() + static_cast<int>(Pixels(cellHeight / 2)));
  title1_->show();
  title2_->show();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  // A close made in code is not spontaneous: the window still closes, but closed is not emitted.
  if (event->spontaneous()) emit closed();
}

}  // namespace orvik::client
