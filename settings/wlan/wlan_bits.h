#pragma once
// Where the wireless settings live in the decoded settings record's flag and WLAN words.

#include <cstdint>

namespace mxbeacon::wlan {

// Flag word.
inline constexpr std::uint32_t kFlagOn = 1u << 0;
inline constexpr std::uint32_t kFlagShortPreamble = 1u << 7;
inline constexpr std::uint32_t kFlagShortSlot = 1u << 8;
inline constexpr std::uint32_t kFlagCTSProtection = 1u << 9;

// WLAN word fields: shift and mask (after the shift).
struct Field {
    int shift;
    std::uint32_t mask;
    std::uint32_t Get(std::uint32_t word) const { return word >> shift & mask; }
    std::uint32_t Set(std::uint32_t word, std::uint32_t value) const {
        return (word & ~(mask << shift)) | (value & mask) << shift;
    }
};
inline constexpr Field kTopology{0, 0x7};
inline constexpr Field k8021X{3, 0xF};
inline constexpr Field kChannel{10, 0xFF};
inline constexpr Field kPhyMode{18, 0xF};

inline constexpr std::uint32_t kInfrastructure = 1;
inline constexpr std::uint32_t kSoftAP = 2;
inline constexpr std::uint32_t kEapTtls = 2;
inline constexpr std::uint32_t kPeap = 3;
inline constexpr int kMaxChannel = 13;

}  // namespace mxbeacon::wlan
