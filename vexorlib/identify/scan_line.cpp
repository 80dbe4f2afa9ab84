/*
 * Turns one line of a WLAN scan report into a zero-filled ScanItemInfo, and orders a list of such
 * records. The line is cut at its first three spaces into channel, signal and flags, each checked
 * by ParseNumber, and the rest of the line is decoded pair by pair into the fixed SSID array.
 */
#include "vexorlib/identify/scan_line.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "vexorlib/crypto/hex_pairs.h"

namespace vexor {
namespace {

// A field longer than this is refused outright, not cut.
constexpr std::size_t kFieldLimit = 63;  // characters of one field that are kept
// 31: the last byte of ssid stays zero, so the decoded SSID is always terminated; the text may
// hold at most 62 hex digits.
constexpr std::size_t kSsidLimit = sizeof(ScanItemInfo::ssid) - 1;

template <typename T>
bool ParseNumber(std::string_view field, int base, T& out) {
    if (field.empty() || field.size() > kFieldLimit) return false;
    const char* first = field.data();
    const char* last = first + field.size();
    // from_chars does not take a leading '+', so one is stepped over: "+12" reads as 12. A '-'
    // goes to from_chars, which accepts it only for the signed signal.
    if (*first == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, last, out, base);
    // The whole field must be consumed and in range: "12x" stops at 'x' and fails, as does a value
    // too large for T.
    return ec == std::errc() && ptr == last;
}

}  // namespace

std::optional<ScanItemInfo> ParseScanLine(std::string_view line) {
    std::string_view fields[3];
    for (int i = 0; i < 3; ++i) {
        const auto space = line.find(' ');
        // The first two fields need a following space; the third may end the line, so "6 -40 3"
        // gives an empty SSID. Two spaces in a row leave an empty field, which ParseNumber
        // refuses.
        if (space == std::string_view::npos && i < 2) return std::nullopt;
        fields[i] = line.substr(0, space);
        line.remove_prefix(space == std::string_view::npos ? line.size() : space + 1);
    }
    const std::string_view ssid = line;  // the last field runs to the end; it may be empty

    unsigned channel = 0;
    int signal = 0;
    unsigned flags = 0;
    // The channel is range-checked because it is stored in one byte; flags only lose their high
    // bits, so "1A3" becomes 0xA3.
    if (!ParseNumber(fields[0], 10, channel) || channel > 255 ||
        !ParseNumber(fields[1], 10, signal) || !ParseNumber(fields[2], 16, flags)) {
        return std::nullopt;
    }
    if (ssid.size() > 2 * kSsidLimit || ssid.size() % 2 != 0 || ssid.starts_with("00")) {
        return std::nullopt;
    }
    ScanItemInfo item;
    // Zeroes the reserved bytes, any padding and the SSID tail.
    std::memset(&item, 0, sizeof item);
    item.channel = static_cast<std::uint8_t>(channel);
    item.flags = static_cast<std::uint8_t>(flags & 0xFF);
    item.signal = signal;
    for (std::size_t i = 0; i < ssid.size(); i += 2) {
        const int high = HexDigit(ssid[i]);
        const int low = HexDigit(ssid[i + 1]);
        // One non-hex digit anywhere refuses the whole line.
        if (high < 0 || low < 0) return std::nullopt;
        item.ssid[i / 2] = static_cast<char>(high << 4 | low);
    }
    return item;
}

// The comparator dereferences every entry, so the list must hold no null pointers.
void SortBySignal(std::vector<std::unique_ptr<ScanItemInfo>>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a->signal < b->signal; });
}

}  // namespace vexor
