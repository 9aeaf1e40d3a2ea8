// Writes the program's icon at the desktop's usual sizes into a hicolor theme tree under the folder
// given, drawn by the same code as the logo in the window.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "app/pictures.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vqxview_icons OUT_DIR\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QString("%1/hicolor/%2x%2/apps").arg(argv[1]).arg(size);
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "vqxview_icons: cannot make %s\n", qPrintable(folder));
            return 1;
        }
        if (!vqx::app::ProgramLogo(size).toImage().save(folder + "/vqxview.png")) {
            std::fprintf(stderr, "vqxview_icons: cannot write the %d pixel icon\n", size);
            return 1;
        }
    }
    return 0;
}
