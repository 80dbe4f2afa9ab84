// The simulator's serial side on its own: probes in the firmware, the switch to the bootloader,
// and the bootloader's answers to good and bad commands.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/devsim/serial_line.h"

namespace devsim {
namespace {

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// A 32-byte firmware section (tag fPs1, CRC from offset 10) with a good or a broken CRC.
Bytes Section(bool goodCrc) {
    // Fields are where SectionLength and FinishImage read them. Byte 13's low nibble is set so the
    // CRC starts at 10. Bytes 10 and 11 stay zero, so the length is (2 + 0) * 16 = 32.
    Bytes s(32, 0);
    const std::string tag = "fPs1";
    std::copy(tag.begin(), tag.end(), s.begin());
    s[4] = 2;  // two units of 16 bytes
    s[13] = 0x01;
    for (size_t i = 16; i < s.size(); ++i) s[i] = static_cast<uint8_t>(i);
    // The CRC range starts at offset 10, after bytes 8 and 9, so writing the CRC there afterwards
    // does not change it.
    uint16_t crc = SectionCrc16(s.data() + 10, s.size() - 10);
    if (!goodCrc) crc ^= 1;
    s[8] = static_cast<uint8_t>(crc);
    s[9] = static_cast<uint8_t>(crc >> 8);
    return s;
}

class SerialLineTest : public ::testing::Test {
  protected:
    SerialLineTest() {
        // Probe answers and bootloader text from the line, and frames from the Device, all land in
        // one buffer in the order sent.
        line.send = [this](Bytes b) { out.append(b.begin(), b.end()); };
        device.send = [this](Bytes b) { out.append(b.begin(), b.end()); };
        // Restarts are only recorded and the mode does not change, so a test must call SetMode
        // itself.
        line.restart = [this](SerialLine::Mode m) { restarts.push_back(m); };
    }
    std::string Take() { return std::exchange(out, {}); }

    Device device;
    SerialLine line{device};
    std::string out;
    std::vector<SerialLine::Mode> restarts;
};

TEST(SerialLineCrc, PublishedCheckValue) {
    // CRC-16/SPI-FUJITSU of "123456789".
    const std::string check = "123456789";
    EXPECT_EQ(SectionCrc16(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xE5CC);
}

TEST_F(SerialLineTest, FirmwareAnswersProbesSplitOrNot) {
    // The first probe arrives whole; the second is split over two calls and completed through the
    // held probe byte.
    line.Receive(Text("!\r"));
    line.Receive(Text(">"));
    line.Receive(Text("\r"));
    // The expected bytes are 0xC0 for '!' and 0xD7 for '>'.
    const std::string answers = {static_cast<char>(ProbeAnswer('!')),
                                 static_cast<char>(ProbeAnswer('>'))};
    EXPECT_EQ(Take(), answers);
    EXPECT_EQ(line.probes_answered(), 2u);
}

TEST_F(SerialLineTest, SwitchToTheBootloaderOnlyWith100) {
    // 5/2/3 with int 5, then with int 100.
    const auto command = [](uint8_t v) {
        return Bytes{0x50, 0x00, 0x00, 0x0C, 0x05, 0x23, 0x00, 0x08,
                     0x00, 0x02, 0x00, 0x04, 0x00, 0x00, 0x00, v};
    };
    // The reply goes out through device.send during this call, before any restart is recorded.
    line.Receive(command(5));
    ASSERT_GE(out.size(), 8u);
    EXPECT_EQ(static_cast<uint8_t>(out[4]), 0x25);  // error flag on group 5
    EXPECT_TRUE(restarts.empty());
    Take();
    line.Receive(command(100));
    ASSERT_GE(out.size(), 8u);
    EXPECT_EQ(static_cast<uint8_t>(out[4]), 0x05);
    EXPECT_EQ(restarts, std::vector<SerialLine::Mode>{SerialLine::Mode::kBootloader});
}

TEST_F(SerialLineTest, BootloaderAnswers) {
    // SetMode does not call restart, so restarts stays empty until jf 10.
    line.SetMode(SerialLine::Mode::kBootloader);
    struct Step {
        Bytes in;
        std::string reply;
    };
    // The steps depend on the state earlier ones leave. After the 305, unlock and erase are still
    // set, so a second pf on its own is accepted.
    const std::vector<Step> steps = {
        {Text("#\r"), "100 Ready\r\n"},
        {Text("ef Zx3e\r"), "303 Locked\r\n"},  // not unlocked
        {Text("uf Kq7x\r"), "302 Bad guard\r\n"},
        {Text("bf 400 MXBEACON UPGRADE\r"), "306 No image\r\n"},
        {Text("jf 10\r"), "306 No image\r\n"},
        {Text("xyz\r"), "300 Unknown command\r\n"},
        {Text("tf 0\r"), "201 Send Firmware\r\n"},
        {Bytes(512, 0xFF), "301 Test failed\r\n"},  // no firmware tag
        {Text("uf Kq7u\r"), "200 Command OK\r\n"},
        {Text("ef Zx3e\r"), "200 Command OK\r\n"},
        {Text("pf Wm9p\r"), "201 Send Firmware\r\n"},
        {Section(false), "305 CRC error\r\n"},
        {Text("pf Wm9p\r"), "201 Send Firmware\r\n"},
        {Section(true), "204 CRC OK\r\n"},
        {Text("bf 400 MXBEACON UPGRADE\r"), "200 Command OK\r\n"},
        {Text("jf 10\r"), ""},
    };
    // Each step is a single Receive call, and blocks and sections arrive whole, so every reply is
    // complete when taken.
    for (size_t i = 0; i < steps.size(); ++i) {
        line.Receive(steps[i].in);
        EXPECT_EQ(Take(), steps[i].reply) << "step " << i;
    }
    // The section with the broken CRC did not replace it; only the one that passed is kept.
    EXPECT_EQ(line.image(), Section(true));
    EXPECT_EQ(line.upgrades(), 1u);
    // Exactly one restart, back into firmware, caused by jf 10.
    EXPECT_EQ(restarts, std::vector<SerialLine::Mode>{SerialLine::Mode::kFirmware});
}

}  // namespace
}  // namespace devsim
