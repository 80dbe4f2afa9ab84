/*
 * Looks up a PNG resource's bytes by id and decodes them into a new QImage owned by the caller.
 * Empty bytes, a failed decode or a null image give nullptr.
 */
#include "shared/controls/gdiplus_util.h"

#include "platform/ui/resources.h"

namespace mxbeacon {

std::unique_ptr<QImage> CGdiPlusUtil::LoadImageFromResource(int pngId) const {
    return LoadImageFromBytes(platform::Resources::Instance().FindBinary("PNG", pngId));
}

std::unique_ptr<QImage> CGdiPlusUtil::LoadImageFromBytes(const QByteArray& data) const {
    if (data.isEmpty()) return nullptr;
    auto image = std::make_unique<QImage>();
    // A load that reports success but leaves a null image is also treated as a failure.
    if (!image->loadFromData(data, "PNG") || image->isNull()) return nullptr;
    return image;
}

}  // namespace mxbeacon
