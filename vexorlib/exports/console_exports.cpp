// The device's console channels and the quick console commands identify collected.
#include <cstring>

#include "vexorlib.h"
#include "vexorlib/session/session_access.h"
#include "vexorlib/session/wnd_main.h"

extern "C" {

VEXORLIB_API uint8_t ConsoleOpen(int channel) {
    // Channel operations need a connected session, not just an existing one; without one the
    // answer is 0.
    auto* s = vexor::ConnectedSession();
    return s && s->ConsoleOpen(channel) ? 1 : 0;
}

VEXORLIB_API uint8_t ConsoleSend(int channel, const char* text) {
    auto* s = vexor::ConnectedSession();
    // A null text gives 0 before anything is sent.
    return s && text != nullptr && s->ConsoleSend(channel, text) ? 1 : 0;
}

VEXORLIB_API uint8_t ConsoleRead(int channel) {
    auto* s = vexor::ConnectedSession();
    return s && s->ConsoleRead(channel) ? 1 : 0;
}

VEXORLIB_API uint8_t ConsoleClose(int channel) {
    auto* s = vexor::ConnectedSession();
    return s && s->ConsoleClose(channel) ? 1 : 0;
}

VEXORLIB_API void GetConsoleCommand(unsigned index, char* name, char* line) {
    const auto* s = vexor::Session();
    // Without a session, or with an index of kConsoleCommandCount or more, name and line are left
    // untouched.
    if (s == nullptr || index >= vexor::kConsoleCommandCount) return;
    const auto& command = s->device().consoleCommands[index];
    // Exactly 32 bytes are copied into each non-null buffer, so each must hold 32.
    if (name != nullptr) std::memcpy(name, command.name.c_str(), 32);
    if (line != nullptr) std::memcpy(line, command.line.c_str(), 32);
}

}  // extern "C"
