#pragma once
// The client ID the device is known by in the program and on the maker's side: derived from the
// MAC address and the MCU ID, shown as four groups of four symbols.

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vexor {

// The 32 symbols, in the order every client ID of the system uses.
inline constexpr char kClientIdAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// Ten bytes: 0x10, MAC bytes 3-5, MCU-ID bytes 11-14, CRC-16 of those eight (low byte first).
std::array<std::uint8_t, 10> ClientIdBytes(std::span<const std::uint8_t, 6> mac,
                                           std::span<const std::uint8_t, 20> mcuId);
// "XXXX-XXXX-XXXX-XXXX": the 80 bits of ClientIdBytes, five at a time, most significant first.
std::string ClientIdText(std::span<const std::uint8_t, 6> mac,
                         std::span<const std::uint8_t, 20> mcuId);

}  // namespace vexor
