/*
 * Checks that BandedFrameStyle paints exactly what its Fusion base paints, and that
 * UseBandedFrameStyle wraps the application style only once. Render sets a style on a widget and
 * paints it into a white image 20 pixels larger, offset by (7, 13), at a given device pixel ratio.
 * The first test builds each widget twice from a factory, renders one copy with plain Fusion and
 * one with the banded wrapper, and compares the two images at ratios 1, 1.5 and 2. The second test
 * calls the installer twice and expects the same application style object both times, with Fusion
 * as its base.
 */
#include "platform/ui/banded_frame_style.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QStyleFactory>
#include <QtMath>
#include <functional>
#include <memory>

#include "platform/ui/controls.h"

namespace platform {
namespace {

// Renders at an offset, so that a band's clip has to follow the painter's translation, and at a
// device pixel ratio, where a band's edge may fall inside a device pixel.
QImage Render(QWidget& widget, QStyle* style, qreal pixelRatio = 1) {
    widget.setStyle(style);
    // qCeil keeps the widget and margin covered when the ratio gives a fractional size: a height
    // of 333 at 1.5 gives 529.5, rounded up to 530 device pixels.
    QImage image(qCeil((widget.width() + 20) * pixelRatio),
                 qCeil((widget.height() + 20) * pixelRatio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::white);
    widget.render(&image, QPoint(7, 13));
    return image;
}

TEST(BandedFrameStyle, PaintsTallFramesPixelForPixelAsItsBaseStyle) {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    // Two separate Fusion instances, so the reference style and the wrapped base share no style
    // object.
    BandedFrameStyle banded(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_NE(fusion, nullptr);
    constexpr int kBand = BandedFrameStyle::kBandRows;
    const auto groupBox = [](const char* title, int height) {
        return [=] {
            auto box = std::make_unique<QGroupBox>(QString::fromLatin1(title));
            box->resize(300, height);
            return std::unique_ptr<QWidget>(std::move(box));
        };
    };
    const auto tabControl = [](int height) {
        return [=] {
            auto tab = std::make_unique<TabCtrl>();
            tab->InsertItem(0, QStringLiteral("Network"));
            tab->InsertItem(1, QStringLiteral("General"));
            tab->resize(320, height);
            return std::unique_ptr<QWidget>(std::move(tab));
        };
    };
    const auto panel = [](int height) {
        return [=] {
            auto frame = std::make_unique<QFrame>();
            frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
            frame->resize(200, height);
            return std::unique_ptr<QWidget>(std::move(frame));
        };
    };
    // Heights are picked around kBandRows (exact multiples, one row past two bands, a single band,
    // and sizes unrelated to it) so that band edges fall at different places in the frames.
    const struct {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
    } cases[] = {
        {"titled group box", groupBox("Addresses", 333)},
        {"untitled group box", groupBox("", 6 * kBand)},
        {"group box a row past two bands", groupBox("IPv6", 2 * kBand + 1)},
        {"tab control", tabControl(301)},
        {"panel", panel(257)},
        {"panel of one band", panel(kBand)},
    };
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        for (const auto& c : cases) {
            // Two fresh widgets per case, because Render sets the style on the widget it paints.
            const std::unique_ptr<QWidget> plain = c.make();
            const std::unique_ptr<QWidget> inBands = c.make();
            EXPECT_EQ(Render(*plain, fusion.get(), ratio), Render(*inBands, &banded, ratio))
                << c.name << " at " << ratio;
        }
    }
}

TEST(BandedFrameStyle, WrapsTheApplicationStyleOnceKeepingItsKind) {
    UseBandedFrameStyle();
    QStyle* const first = QApplication::style();
    // The second call must find the style already wrapped and leave it in place, so the pointer
    // stays the same.
    UseBandedFrameStyle();
    EXPECT_EQ(QApplication::style(), first);
    const auto* banded = dynamic_cast<const BandedFrameStyle*>(first);
    ASSERT_NE(banded, nullptr);
    // The off-screen platform's own style.
    EXPECT_EQ(banded->baseStyle()->name().toLower(), QStringLiteral("fusion"));
}

}  // namespace
}  // namespace platform
