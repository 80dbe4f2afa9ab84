/*
 * Tests BootloaderLineReader, which keeps bytes across Feed calls and passes each complete line,
 * newline included, to a callback while holding back any unfinished tail. A buffer that fills
 * without a newline is dropped, so reading starts over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexorlib/usb/bootloader_lines.h"

namespace {

using vexor::usb::BootloaderLineReader;

// Each string is fed as one read, and the lines from all reads are collected in order.
std::vector<std::string> FeedAll(BootloaderLineReader& reader,
                                 const std::vector<std::string>& reads) {
    std::vector<std::string> lines;
    for (const auto& r : reads) {
        reader.Feed({reinterpret_cast<const std::uint8_t*>(r.data()), r.size()},
                    [&](std::string_view line) { lines.emplace_back(line); });
    }
    return lines;
}

TEST(BootloaderLines, SplitsAndJoinsReadsIntoLines) {
    struct Case {
        std::vector<std::string> reads;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{"200 Command OK\r\n"}, {"200 Command OK\r\n"}},
        {{"20", "1 Send Fir", "mware\r\n"}, {"201 Send Firmware\r\n"}},
        {{"202 Test OK\r\n204 CRC OK\r\n30"}, {"202 Test OK\r\n", "204 CRC OK\r\n"}},
        {{"no end yet"}, {}},
        {{"\n\n"}, {"\n", "\n"}},
    };
    for (const auto& c : cases) {
        BootloaderLineReader reader;
        EXPECT_EQ(FeedAll(reader, c.reads), c.lines);
    }
}

// kCapacity bytes with no newline are thrown away, while a line of exactly kCapacity bytes,
// counting its newline, still comes out whole.
TEST(BootloaderLines, AFullBufferRestartsEmpty) {
    BootloaderLineReader reader;
    const std::string flood(BootloaderLineReader::kCapacity, 'x');
    EXPECT_EQ(FeedAll(reader, {flood, "204 CRC OK\n"}), std::vector<std::string>{"204 CRC OK\n"});
    const std::string almost(BootloaderLineReader::kCapacity - 1, 'y');
    EXPECT_EQ(FeedAll(reader, {almost + "\n"}), std::vector<std::string>{almost + "\n"});
}

}  // namespace
