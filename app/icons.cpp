// Writes the tool's icon as PNG files for installing:
//   quillane-icons FOLDER   makes FOLDER/16x16/apps/quillane.png and the rest.
#include <QDir>
#include <QGuiApplication>

#include "window/app_icon.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) return 2;
  const QIcon icon = AppIcon();
  for (int side : {16, 32, 48}) {
    const QString folder = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(side);
    if (!QDir().mkpath(folder) || !icon.pixmap(side, side).save(folder + QStringLiteral("/quillane.png"))) return 1;
  }
  return 0;
}
