// Result lines of a WLAN scan, and the list order.
#include <gtest/gtest.h>

#include "vexorlib/identify/scan_line.h"

namespace {

// Digits cycle through '1' to 'f' and never include '0', so no zero byte appears that could look
// like a hidden network.
std::string Hex(std::size_t digits) {
    std::string s;
    for (std::size_t i = 0; i < digits; ++i) s += "0123456789abcdef"[(i % 15) + 1];
    return s;
}

TEST(ScanLine, Fields) {
    const auto item = vexor::ParseScanLine("6 72 3 414243");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->channel, 6);
    EXPECT_EQ(item->signal, 72);
    EXPECT_EQ(item->flags, 3);
    EXPECT_STREQ(item->ssid, "ABC");
    // Flags are hex: "1f3" is 0x1F3, of which only 0xF3 is kept; the signal may be negative.
    EXPECT_EQ(vexor::ParseScanLine("11 -60 1f3 41")->flags, 0xF3);  // low 8 bits
}

TEST(ScanLine, SsidLengthsAndGarbage) {
    struct Case {
        std::string line;
        bool kept;
        std::size_t ssidLength;
    };
    // 62 digits is 31 bytes, the most kept. An odd digit count, 32 or more bytes, a zero byte, bad
    // hex, a non-numeric field, channel 300 or a doubled space is rejected, while an absent SSID
    // is kept as empty.
    const Case cases[] = {
        {"1 50 0 " + Hex(62), true, 31},  // 31 bytes: the longest kept
        {"1 50 0 " + Hex(63), false, 0},  // odd digit count
        {"1 50 0 " + Hex(64), false, 0},  // 32 bytes
        {"1 50 0 " + Hex(200), false, 0},
        {"1 50 0 414", false, 0},
        {"1 50 0 00414243", false, 0},  // hidden network
        {"1 50 0 41zz", false, 0},
        {"1 50 0 ", true, 0},
        {"1 50 0", true, 0},
        {"garbage", false, 0},
        {"", false, 0},
        {"x 50 0 41", false, 0},
        {"1 fifty 0 41", false, 0},
        {"1 50 q 41", false, 0},
        {"300 50 0 41", false, 0},
        {"1  50 0 41", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto item = vexor::ParseScanLine(c.line);
        ASSERT_EQ(item.has_value(), c.kept);
        if (item) {
            EXPECT_EQ(std::string(item->ssid).size(), c.ssidLength);
        }
    }
}

TEST(ScanLine, SortIsStableBySignal) {
    std::vector<std::unique_ptr<ScanItemInfo>> list;
    for (const auto& line : {"1 40 0 61", "2 80 0 62", "3 60 0 63", "4 60 0 64", "5 40 0 65"}) {
        list.push_back(std::make_unique<ScanItemInfo>(*vexor::ParseScanLine(line)));
    }
    // The expected "aecdb" puts the weakest signal first: 40 before 60 before 80, with equal
    // signals keeping their input order.
    vexor::SortBySignal(list);
    std::string order;
    for (const auto& i : list) order += i->ssid;
    EXPECT_EQ(order, "aecdb");
}

}  // namespace
