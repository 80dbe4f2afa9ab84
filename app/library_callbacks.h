#pragma once
// The library's text callbacks, registered around the console and status windows only; each
// sends its message to the main window, which relays it to the open window.

namespace mxbeacon {

void OnOutputCallback(const char* text);
void OnFirmwareLogCallback(const char* text);
void OnConsoleCallback(const char* text);

}  // namespace mxbeacon
