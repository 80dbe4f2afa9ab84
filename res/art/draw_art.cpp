// Paints the program's pictures at build time, so the sources hold code instead of binaries:
//
//   draw_art icon OUTPUT.png      the window icon (64 x 64): a beacon sending waves
//   draw_art spinner OUTPUT.png   the wait spinner: 12 frames of 40 x 40 side by side
//
// Exit codes: 0 written, 2 bad arguments, 4 not written.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace {

const QColor kBlue(0x1F, 0x5F, 0xAF);
const QColor kLight(0xF4, 0xF8, 0xFF);

QImage DrawIcon() {
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    // The mast and its light.
    p.setBrush(kLight);
    QPainterPath mast;
    mast.moveTo(27, 54);
    mast.lineTo(37, 54);
    mast.lineTo(33.5, 30);
    mast.lineTo(30.5, 30);
    mast.closeSubpath();
    p.drawPath(mast);
    p.drawEllipse(QPointF(32, 26), 5, 5);
    // Two waves on each side.
    QPen wave(kLight, 3.5, Qt::SolidLine, Qt::RoundCap);
    p.setPen(wave);
    p.setBrush(Qt::NoBrush);
    for (const double r : {11.0, 19.0}) {
        const QRectF box(32 - r, 26 - r, 2 * r, 2 * r);
        p.drawArc(box, -40 * 16, 80 * 16);
        p.drawArc(box, 140 * 16, 80 * 16);
    }
    return image;
}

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
    if (argc != 3 || (std::strcmp(argv[1], "icon") != 0 && std::strcmp(argv[1], "spinner") != 0)) {
        std::fprintf(stderr, "usage: draw_art icon|spinner OUTPUT.png\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QImage image = std::strcmp(argv[1], "icon") == 0 ? DrawIcon() : DrawSpinner();
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 4;
    }
    return 0;
}
