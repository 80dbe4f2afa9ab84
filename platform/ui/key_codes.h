#pragma once
// Qt keys as virtual key codes.

namespace platform {

// 0 when the key has no code the program uses.
unsigned VirtualKeyFromQt(int qtKey);

}  // namespace platform
