// The device and package information areas, with lengths that do and do not fit what arrived.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "vexorlib/blocks/crc16.h"
#include "vexorlib/identify/information_areas.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low 16 bits of v, low byte first; for example, 0x1234 becomes 34 12.
void Le16(Bytes& b, std::size_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// An item is type, sub, a 16-bit length that counts its 4-byte header, then the text padded with
// zeros up to that length. For example, "fw.bin" with length 12 is 4 header bytes, 6 text bytes
// and 2 zeros.
Bytes InfoItem(std::uint8_t type, std::uint8_t sub, const std::string& text, std::size_t length) {
    Bytes item{type, sub};
    Le16(item, length);
    item.insert(item.end(), text.begin(), text.end());
    // Padding to at least 4 keeps the header bytes present even when a test declares a length of 0
    // or 2.
    item.resize(std::max<std::size_t>(length, 4), 0);
    return item;
}

Bytes InfoArea(const std::vector<Bytes>& items, int lengthByteDelta = 0) {
    Bytes body;
    for (const auto& i : items) body.insert(body.end(), i.begin(), i.end());
    Bytes area(16 + body.size(), 0);
    // Byte 10 holds the body length in 4-byte units plus the delta. For three items of 8, 12 and
    // 12 bytes it holds 8; a delta lets a case claim more or less than arrived.
    area[10] = static_cast<std::uint8_t>(static_cast<int>(body.size() / 4) + lengthByteDelta);
    std::copy(body.begin(), body.end(), area.begin() + 16);
    return area;
}

// The 66/1 item is skipped; the file name comes from type 65 and the package text from 66/3.
TEST(DeviceInformation, FileNameAndPackageInformation) {
    const Bytes area = InfoArea(
        {InfoItem(66, 1, "x", 8), InfoItem(65, 0, "fw.bin", 12), InfoItem(66, 3, "pkg 1.0", 12)});
    const auto info = vexor::DecodeDeviceInformation(area);
    EXPECT_EQ(info.fileName, "fw.bin");
    EXPECT_EQ(info.pkgwareInfo, "pkg 1.0");
}

TEST(DeviceInformation, LengthsThatDoNotFitWhatArrived) {
    struct Case {
        const char* name;
        Bytes area;
        const char* fileName;
    };
    // The header still claims 12 body bytes, but only 8 remain after the cut.
    Bytes cut = InfoArea({InfoItem(65, 0, "fw.bin", 12)});
    cut.resize(cut.size() - 4);  // the last bytes never came
    // Every case must yield an empty file name: the area overruns the data, a zero or sub-4 length
    // stops the walk, the item overruns the area, the transfer is truncated, or only 8 bytes
    // arrive for a 16-byte header.
    const Case cases[] = {
        {"AreaLongerThanReceived", InfoArea({InfoItem(65, 0, "fw.bin", 12)}, 64), ""},
        {"ZeroLengthItemStops", InfoArea({InfoItem(66, 1, "", 0), InfoItem(65, 0, "fw", 8)}), ""},
        {"ItemPastTheArea", InfoArea({InfoItem(65, 0, "fw.bin", 12)}, -1), ""},
        {"ShortItemLengthStops", InfoArea({InfoItem(66, 1, "", 2), InfoItem(65, 0, "fw", 8)}), ""},
        {"TruncatedTransfer", cut, ""},
        {"HeaderOnly", Bytes(8, 0), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vexor::DecodeDeviceInformation(c.area).fileName, c.fileName);
    }
}

// The length counts 4 header bytes, the value and a 2-byte CRC, so {'p',0} gives 8; the CRC covers
// the header and value.
Bytes SettingsItem(std::uint8_t type, std::uint8_t sub, const Bytes& value) {
    Bytes item{type, sub};
    Le16(item, value.size() + 6);
    item.insert(item.end(), value.begin(), value.end());
    const std::uint16_t crc = vexor::Crc16(item.data(), item.size());
    Le16(item, crc);
    return item;
}

// The name sits in item 12 inside the block carried by item 67, after that block's 16-byte header,
// and is cut from 26 letters to 16. Too short a block, truncated data or an empty area each give
// "".
TEST(PackageInformation, ProductNameFromTheNestedBlock) {
    const std::string longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const Bytes name = SettingsItem(12, 0, Bytes(longName.begin(), longName.end()));
    Bytes block(16 + name.size(), 0);
    std::copy(name.begin(), name.end(), block.begin() + 16);
    Bytes area = SettingsItem(65, 0, Bytes{'p', 0});
    const Bytes pkg = SettingsItem(67, 0, block);
    area.insert(area.end(), pkg.begin(), pkg.end());
    EXPECT_EQ(vexor::ProductNameOfPackageArea(area), "ABCDEFGHIJKLMNOP");  // cut to 16

    Bytes noHeader = SettingsItem(67, 0, Bytes(10, 0));
    EXPECT_EQ(vexor::ProductNameOfPackageArea(noHeader), "");
    Bytes truncated = area;
    truncated.resize(truncated.size() - 10);
    EXPECT_EQ(vexor::ProductNameOfPackageArea(truncated), "");
    EXPECT_EQ(vexor::ProductNameOfPackageArea({}), "");
}

}  // namespace
