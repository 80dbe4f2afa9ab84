#pragma once
#include <QByteArray>
#include <QImage>
#include <memory>

namespace mxbeacon {

// Images from the program's PNG resources. The image owns its pixels; the caller owns the image.
class CGdiPlusUtil {
  public:
    virtual ~CGdiPlusUtil() = default;

    // Null for a missing or empty resource or one that does not decode.
    std::unique_ptr<QImage> LoadImageFromResource(int pngId) const;
    std::unique_ptr<QImage> LoadImageFromBytes(const QByteArray& data) const;
};

}  // namespace mxbeacon
