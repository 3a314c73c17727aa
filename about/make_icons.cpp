// Build tool: writes the program's icon as PNG files at the icon theme's sizes, from the
// 32 by 32 picture. Whole multiples keep its pixels sharp; other sizes are smoothed.
#include <QDir>
#include <QImage>

#include <cstdio>

#include "kelvo.xpm"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons OUTPUT_FOLDER\n");
        return 2;
    }
    const QImage icon(kelvo_icon);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        const Qt::TransformationMode mode = size % 32 == 0 ? Qt::FastTransformation : Qt::SmoothTransformation;
        if (!QDir().mkpath(folder) ||
            !icon.scaled(size, size, Qt::IgnoreAspectRatio, mode).save(folder + "/kelvo.png")) {
            std::fprintf(stderr, "make_icons: cannot write the %dx%d icon\n", size, size);
            return 1;
        }
    }
    return 0;
}
