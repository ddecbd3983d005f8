// Draws the camera setup picture into a PNG file at build time:
//   orvessa-draw-intro-image OUTPUT.png FONT.ttf
#include "IntroImage.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.png FONT.ttf\n", argv[0]);
        return 2;
    }
    QGuiApplication application(argc, argv);
    const QImage image = orvessa::drawIntroImage(QString::fromLocal8Bit(argv[2]));
    if (image.isNull()) {
        std::fprintf(stderr, "%s: cannot load the font %s\n", argv[0], argv[2]);
        return 1;
    }
    if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
