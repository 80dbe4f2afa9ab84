#pragma once
// Version numbers of packages ("Prod,1.2.3" → 123) and of the program ("2.10.0" > "2.2").

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace mxbeacon {

// The version part of a package information text without its dots, as a number: the text
// after the first comma, as long as the part after the last comma (the whole text without a
// comma), trimmed, dots removed, the value of its leading digits (0 without any). Long digit
// runs saturate at the largest 64-bit value.
std::int64_t PackageVersionNumber(const QByteArray& info);

// 1 when `offered` is newer than `current`, 0 when equal, -1 when older: up to three numbers
// split at '.', missing ones 0, further ones ignored, each the value of its leading digits.
int CompareVersionText(const QString& current, const QString& offered);

}  // namespace mxbeacon
