#pragma once
// Capture files of the console: made empty when a capture starts, then appended to and closed
// again for every text, in UTF-8 without a byte-order mark.

#include <QString>
#include <cstdint>

namespace mxbeacon {

// Creates `path` or empties the file there, and closes it; `destination` takes the path either
// way. False when the file could not be made.
bool CreateCaptureFile(QString& destination, const QString& path);

// Appends `text` in UTF-8 and returns the file's size afterwards; 0 when the path is empty or the
// file cannot be opened.
std::uint32_t AppendToFile(const QString& path, const QString& text);

// The local time as "YYYYMMDD_hhmmss".
QString MakeTimeStampName();

// A device-given name made fit to be one file name in a folder the user chose: '/', control
// characters and leading dots become '_', so it can neither leave the folder nor hide the file.
QString SafeFileNamePart(const QString& name);

}  // namespace mxbeacon
