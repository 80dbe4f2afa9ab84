#pragma once
#include <QString>
#include <cstdint>

namespace mxbeacon {

// Writes `length` bytes as the whole content of the file at `path` and returns the count
// written: `length` when the file is complete and in place, 0 when it could not be created,
// written in full or put in place. The new content goes to a temporary file beside the target
// first, so a failed write leaves an existing file as it was. `mode` is the new file's
// permission (before the umask); 0600 for files that hold secrets.
std::int64_t WriteBlockFile(const void* data, std::int64_t length, const QString& path,
                            unsigned mode = 0666);

}  // namespace mxbeacon
