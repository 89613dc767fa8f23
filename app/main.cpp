/*
 * Starts the Qt application, loads the main window, shows it and runs the event loop until it
 * closes.
 */
#include <QApplication>

#include "window/frm_test.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillane"));
  FrmTest window;
  window.Load();
  window.show();
  return QApplication::exec();
}
