// Clears key material in a way the optimiser may not drop.
#pragma once

#include <cstddef>

namespace vexor {

inline void SecureZero(void* data, size_t length) {
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    while (length--) *p++ = 0;
}

}  // namespace vexor
