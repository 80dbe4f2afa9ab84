#pragma once
#include <QString>

namespace mxbeacon {

// The running system's kernel version as major and minor numbers, and its name into
// g_osNameText. Returns 0 (and changes nothing) when the version cannot be told.
int DetectSystemVersion(int& major, int& minor);

// "6.1.0-13-amd64" gives 6 and 1; false for a text without two leading numbers.
bool ParseKernelVersion(const QString& text, int& major, int& minor);

}  // namespace mxbeacon
