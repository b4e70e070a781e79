// SPDX-License-Identifier: GPL-3.0-or-later
// Screenshots of gimbal-config's window, for the smoke tests and the README.
//   window-shot grab WINDOW-ID OUT.png   the window's pixels as the X server in $DISPLAY holds them
//   window-shot find SCREEN.png          where the window's light grey face is on a screenshot
//   window-shot crop SCREEN.png OUT.png  that part of the screenshot, with a margin
// `find` prints "x y width height" and ends with 1 when there is no such face.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>

#include <cstdio>

namespace {

// The window's background; nothing else on screen has exactly this colour over a large area.
constexpr QRgb Face = 0xffc0c0c0;

// The bounding box of the longest rows of face colour, which the window's margins and the gaps
// between its groups are made of.
QRect faceArea(const QImage &screen)
{
    const QImage image = screen.convertToFormat(QImage::Format_RGB32);
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            run = (line[x] | 0xff000000) == Face ? run + 1 : 0;
            // Only long runs count: a button or a box edge is not the window.
            if (run == 200)
                area |= QRect(x - run + 1, y, run, 1);
            else if (run > 200)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

int usage()
{
    std::fprintf(stderr, "usage: window-shot grab WINDOW-ID OUT.png | find SCREEN.png | "
                         "crop SCREEN.png OUT.png\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3)
        return usage();
    const QByteArray command = argv[1];
    if (command == "grab" && argc == 4) {
        QGuiApplication app(argc, argv);
        const QPixmap shot = app.primaryScreen()->grabWindow(std::strtoul(argv[2], nullptr, 0));
        return !shot.isNull() && shot.save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    }
    const QImage screen(QString::fromLocal8Bit(argv[2]));
    if (screen.isNull()) {
        std::fprintf(stderr, "window-shot: cannot read %s\n", argv[2]);
        return 1;
    }
    const QRect area = faceArea(screen);
    if (command == "find" && argc == 3) {
        if (area.isEmpty())
            return 1;
        std::printf("%d %d %d %d\n", area.x(), area.y(), area.width(), area.height());
        return 0;
    }
    if (command == "crop" && argc == 4) {
        const QRect margin = area.adjusted(-40, -60, 40, 40).intersected(screen.rect());
        return !area.isEmpty() && screen.copy(margin).save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    }
    return usage();
}
