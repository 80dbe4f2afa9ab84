// Paints the wait dialog's spinner at build time, so the sources hold code instead of a binary:
//
//   draw_art OUTPUT.png   12 frames of 40 x 40 side by side
//
// Exit codes: 0 written, 2 bad arguments, 4 not written.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

const QColor kBlue(0x1F, 0x5F, 0xAF);

// Twelve dots on a circle; in frame n the dot at n is darkest and the ones behind it fade.
QImage DrawSpinner() {
    constexpr int kFrames = 12;
    constexpr int kSize = 40;
    QImage image(kSize * kFrames, kSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int frame = 0; frame < kFrames; ++frame) {
        for (int dot = 0; dot < kFrames; ++dot) {
            const int age = (frame - dot + kFrames) % kFrames;  // 0: the leading dot
            QColor c = kBlue;
            c.setAlpha(255 - age * 18);
            p.setBrush(c);
            const double angle = 2 * std::numbers::pi * dot / kFrames - std::numbers::pi / 2;
            const QPointF centre(frame * kSize + kSize / 2.0 + 14 * std::cos(angle),
                                 kSize / 2.0 + 14 * std::sin(angle));
            p.drawEllipse(centre, 3.2, 3.2);
        }
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_art OUTPUT.png\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QImage image = DrawSpinner();
    if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write\n", argv[1]);
        return 4;
    }
    return 0;
}
