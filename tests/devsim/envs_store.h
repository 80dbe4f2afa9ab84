// The device's settings block ("eVnS") as the device keeps it: a write of area 4/2/1 that is a
// sound block replaces it and is served by the next read of 3/2/1; anything else is refused and
// the device keeps what it had.
#pragma once

#include <cstdint>

#include "tests/devsim/device.h"
#include "tests/devsim/secret_blocks.h"

namespace devsim {

// A settings block: the magic, a total that is the block's size, the header CRC, and items of at
// least 8 bytes (head, count bytes, CRC) with sound CRCs, up to the end. Reserved bytes and the
// trailer are not the device's concern here.
BlockCheck CheckSettingsBlock(const Bytes& block);

class EnvsStore {
  public:
    static constexpr uint8_t kSub = 2;
    static constexpr uint8_t kSub2 = 1;

    // Every write is refused, sound or not.
    bool refuse_all = false;

    // Takes the device's writes of 4/2/1 from here on; other writes go to the check installed
    // before (or are taken).
    void Install(Device& device);
    int kept() const { return kept_; }
    int refused() const { return refused_; }

  private:
    int kept_ = 0;
    int refused_ = 0;
};

}  // namespace devsim
