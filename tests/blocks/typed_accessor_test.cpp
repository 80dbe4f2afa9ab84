// Typed application values read and written in place, through the exported accessors.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "tests/blocks/block_builder.h"
#include "vexorlib.h"

namespace {

using blocktest::Block;
using blocktest::Bytes;
using blocktest::Setting;

// Offset and length of the first item (type, instance) of a block, found by the test's own walk.
std::pair<size_t, size_t> Locate(const Bytes& block, uint8_t type, uint8_t instance) {
    // Items start after a 16-byte block header. Each item has a type byte, an instance byte and a
    // little-endian 16-bit length that covers the whole item, so the walk steps by that length.
    // For example, an item at 16 with length 12 puts the next one at 28.
    for (size_t at = 16; at + 4 <= block.size();) {
        size_t length = blocktest::Le16(block.data() + at + 2);
        if (block[at] == type && block[at + 1] == instance) return {at, length};
        // A zero length would never advance, so the walk stops here instead of looping forever.
        if (length == 0) break;
        at += length;
    }
    // A missing item comes back as offset and length zero.
    return {0, 0};
}

// The block is intact (every CRC right) and differs from before only inside the value area of
// (type, instance) and that item's CRC.
void ExpectOnlyValueChanged(const Bytes& before, const Bytes& after, uint8_t type, uint8_t instance,
                            size_t valueSize) {
    ENVSInfo record;
    // The decoder checks every CRC, so a setter that changes value bytes without refreshing its
    // item CRC fails here even if the bytes themselves are right.
    EXPECT_EQ(DecodeENVS(after.data(), &record), ENVS_OK) << "CRCs intact";
    // Positions come from the old block. The sizes are asserted equal next, so the same offsets
    // hold in the new one.
    auto [at, length] = Locate(before, type, instance);
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
        // The value area begins 4 bytes into the item, after type, instance and length, and spans
        // valueSize bytes. The CRC is the item's last two bytes. Every other byte, including other
        // items and the block header, must match.
        bool inValue = i >= at + 4 && i < at + 4 + valueSize;
        bool inCrc = i >= at + length - 2 && i < at + length;
        if (!inValue && !inCrc) {
            ASSERT_EQ(before[i], after[i]) << "byte " << i;
        }
    }
}

// Copies count bytes of the item's value area, starting just past its 4-byte item header. The
// casts give the iterator offsets a signed type.
Bytes ValueBytes(const Bytes& block, uint8_t type, uint8_t instance, size_t count) {
    auto [at, length] = Locate(block, type, instance);
    return Bytes(block.begin() + static_cast<long>(at + 4),
                 block.begin() + static_cast<long>(at + 4 + count));
}

class TypedAccessorTest : public ::testing::Test {
  protected:
    // gtest builds a new fixture object for each test, so every test starts from an unmodified
    // copy of the fixture block.
    Bytes envs = blocktest::Fixture("envs_vx200.bin");
};

TEST_F(TypedAccessorTest, GettersReadTheFixtureValues) {
    const uint8_t* b = envs.data();
    // Each expected value is what the fixture file stores for instance 1 of that application type.
    EXPECT_EQ(GetAPPInt16(b, APPTYPE_INT16, 1), 1200);
    // Called without a bit number, GetAPPBool returns the whole 16-bit flags word (here bits 0 and
    // 2 set), not a single bit.
    EXPECT_EQ(GetAPPBool(b, APPTYPE_FLAGS16, 1), 0x0005);
    EXPECT_EQ(GetAPPInt32(b, APPTYPE_INT32, 1), -5);
    EXPECT_EQ(GetAPPInt64(b, APPTYPE_INT64, 1), -1234567890123);
    EXPECT_EQ(GetAPPFloat(b, APPTYPE_FLOAT, 1), 1.5f);
    EXPECT_EQ(GetAPPDouble(b, APPTYPE_DOUBLE, 1), 2.25);

    uint32_t ipv4 = 0;
    GetAPPIPv4(b, APPTYPE_IPV4, 1, &ipv4);
    // The address is compared as raw bytes in value order, not as a host-order integer.
    EXPECT_EQ(std::memcmp(&ipv4, "\x0A\x00\x00\x05", 4), 0);
    uint8_t ipv6[16];
    GetAPPIPv6(b, APPTYPE_IPV6, 1, ipv6);
    EXPECT_EQ(Bytes(ipv6, ipv6 + 16), blocktest::FromHex("20010db8000000000000000000000001"));
    uint8_t mac[6];
    GetAPPMAC(b, APPTYPE_MAC, 1, mac);  // value 00 11 22 33 44 55 66 77
    // Only value bytes 0-2 and 5-7 form the MAC. The 8-byte value skips bytes 3 and 4 (0x33,
    // 0x44).
    EXPECT_EQ(Bytes(mac, mac + 6), (Bytes{0x00, 0x11, 0x22, 0x55, 0x66, 0x77}));
    uint32_t uart[2];
    GetAPPUART(b, APPTYPE_SERIAL_PORT, 1, uart);
    // Word 0 holds the baud rate from value bytes 0-3. Word 1 is bytes 4-7 read little-endian, so
    // 0C 04 3F 00 gives 0x003F040C.
    EXPECT_EQ(uart[0], 115200u);
    EXPECT_EQ(uart[1], 0x003F040Cu);

    char text[APPITEM_AREA_SIZE];
    // A text read copies the whole value area and returns its size, 36 here. The text starts at
    // byte 0, and its used length sits in the last two bytes (34-35).
    ASSERT_EQ(GetAPPAscii(b, APPTYPE_TEXT, 1, text), 36);
    EXPECT_STREQ(text, "hello");
    EXPECT_EQ(blocktest::Le16(reinterpret_cast<uint8_t*>(text) + 34), 5);
    uint8_t data[APPITEM_AREA_SIZE];
    // A binary read works the same way on this 20-byte area, so the length 5 sits at bytes 18-19.
    ASSERT_EQ(GetAPPBinary(b, APPTYPE_BINARY, 1, data), 20);
    EXPECT_EQ(Bytes(data, data + 5), (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(blocktest::Le16(data + 18), 5);
}

// One table row per setter. set returns 1 on success. expected pins the value bytes from byte 0
// after the write. readBack proves that the matching getter sees the new value.
struct SetterCase {
    const char* name;
    uint8_t type;
    std::function<uint8_t(void*)> set;
    // The length of this list is also the number of value bytes the byte comparison lets change.
    Bytes expected;  // value bytes from byte 0 after the write
    std::function<bool(const void*)> readBack;
};

TEST_F(TypedAccessorTest, SettersWriteTheirBytesAndRefreshTheCrc) {
    // For int16, -2 is stored as FE FF. The getter returns the 16 bits unsigned, so the read-back
    // compares with 0xFFFE. Float -0.5 is 0xBF000000, stored 00 00 00 BF. Double 1.0 is
    // 0x3FF0000000000000, so F0 3F come last.
    const SetterCase cases[] = {
        {"int16",
         APPTYPE_INT16,
         [](void* b) { return SetAPPInt16(b, APPTYPE_INT16, 1, -2); },
         {0xFE, 0xFF, 0, 0},
         [](const void* b) { return GetAPPInt16(b, APPTYPE_INT16, 1) == 0xFFFE; }},
        {"ipv4",
         APPTYPE_IPV4,
         [](void* b) {
             uint32_t a;
             // The address is given as bytes in value order, copied into a word so the setter
             // receives them unchanged.
             std::memcpy(&a, "\xC0\x00\x02\x01", 4);
             return SetAPPIPv4(b, APPTYPE_IPV4, 1, &a);
         },
         {0xC0, 0x00, 0x02, 0x01},
         [](const void* b) {
             uint32_t a = 0;
             GetAPPIPv4(b, APPTYPE_IPV4, 1, &a);
             return std::memcmp(&a, "\xC0\x00\x02\x01", 4) == 0;
         }},
        {"ipv6",
         APPTYPE_IPV6,
         [](void* b) {
             uint8_t a[16];
             // Bytes 0xF0 to 0xFF make every position distinct, so any shifted or swapped byte
             // shows in the expected row.
             for (int i = 0; i < 16; ++i) a[i] = static_cast<uint8_t>(0xF0 + i);
             return SetAPPIPv6(b, APPTYPE_IPV6, 1, a);
         },
         {0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE,
          0xFF},
         [](const void* b) {
             uint8_t a[16] = {};
             GetAPPIPv6(b, APPTYPE_IPV6, 1, a);
             return a[0] == 0xF0 && a[15] == 0xFF;
         }},
        {"mac keeps value bytes 3-4",
         APPTYPE_MAC,
         [](void* b) {
             // The setter fills value bytes 0-2 and 5-7. Bytes 3-4 keep the fixture's 0x33 and
             // 0x44, as the expected row shows.
             const uint8_t mac[6] = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
             return SetAPPMAC(b, APPTYPE_MAC, 1, mac);
         },
         {0xAA, 0xBB, 0xCC, 0x33, 0x44, 0xDD, 0xEE, 0xFF},
         [](const void* b) {
             uint8_t mac[6] = {};
             GetAPPMAC(b, APPTYPE_MAC, 1, mac);
             return Bytes(mac, mac + 6) == Bytes{0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
         }},
        {"int32",
         APPTYPE_INT32,
         [](void* b) { return SetAPPInt32(b, APPTYPE_INT32, 1, 0x12345678); },
         {0x78, 0x56, 0x34, 0x12},
         [](const void* b) { return GetAPPInt32(b, APPTYPE_INT32, 1) == 0x12345678; }},
        {"baud rate keeps the line bytes",
         APPTYPE_SERIAL_PORT,
         [](void* b) { return SetAPPUartBaudrate(b, APPTYPE_SERIAL_PORT, 1, 9600); },
         {0x80, 0x25, 0x00, 0x00, 0x0C, 0x04, 0x3F, 0x00},
         [](const void* b) {
             // Setting 9600 rewrites only word 0 (0x2580, stored 80 25 00 00). Word 1 keeps the
             // fixture's line settings 0x003F040C.
             uint32_t w[2] = {};
             GetAPPUART(b, APPTYPE_SERIAL_PORT, 1, w);
             return w[0] == 9600 && w[1] == 0x003F040C;
         }},
        {"int64",
         APPTYPE_INT64,
         [](void* b) { return SetAPPInt64(b, APPTYPE_INT64, 1, 0x0102030405060708); },
         {8, 7, 6, 5, 4, 3, 2, 1},
         [](const void* b) { return GetAPPInt64(b, APPTYPE_INT64, 1) == 0x0102030405060708; }},
        {"float",
         APPTYPE_FLOAT,
         [](void* b) { return SetAPPFloat(b, APPTYPE_FLOAT, 1, -0.5f); },
         {0x00, 0x00, 0x00, 0xBF},
         [](const void* b) { return GetAPPFloat(b, APPTYPE_FLOAT, 1) == -0.5f; }},
        {"double",
         APPTYPE_DOUBLE,
         [](void* b) { return SetAPPDouble(b, APPTYPE_DOUBLE, 1, 1.0); },
         {0, 0, 0, 0, 0, 0, 0xF0, 0x3F},
         [](const void* b) { return GetAPPDouble(b, APPTYPE_DOUBLE, 1) == 1.0; }},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes into its own copy, leaving envs untouched as the reference for the byte
        // comparison.
        Bytes block = envs;
        // This is an ASSERT inside the loop, so a failing setter ends the whole test, not just
        // this case.
        ASSERT_EQ(c.set(block.data()), 1);
        EXPECT_EQ(ValueBytes(block, c.type, 1, c.expected.size()), c.expected);
        EXPECT_TRUE(c.readBack(block.data()));
        // The row length serves as the value size. For the MAC row that includes bytes 3-4, which
        // the expected bytes already pin to their old values.
        ExpectOnlyValueChanged(envs, block, c.type, 1, c.expected.size());
    }
}

TEST_F(TypedAccessorTest, SetAPPBoolChangesOneBit) {
    struct Case {
        uint16_t before;
        uint8_t value;
        int bit;
        uint8_t result;
        uint16_t after;
    };
    // Each row lists the starting word, the value, the bit number, the expected return and the
    // word afterwards. Bit 3 on 0x0001 gives 0x0009 and bit 15 gives 0x8001. Bits 16 and -1 lie
    // outside 0-15, return 0 and leave the word unchanged.
    const Case cases[] = {
        {0x0001, 1, 3, 1, 0x0009},  {0x0001, 0, 0, 1, 0x0000},
        {0x0001, 1, 15, 1, 0x8001}, {0x0001, 2, 1, 1, 0x0003},  // any non-zero value sets the bit
        {0x0001, 1, 16, 0, 0x0001}, {0x0001, 1, -1, 0, 0x0001},
    };
    for (const Case& c : cases) {
        // One FLAGS16 item at instance 2. Its 4-byte area holds the starting word little-endian in
        // bytes 0-1.
        Bytes block = Block(
            "eVnS",
            {Setting(APPTYPE_FLAGS16, 2,
                     {static_cast<uint8_t>(c.before), static_cast<uint8_t>(c.before >> 8), 0, 0})});
        Bytes before = block;
        EXPECT_EQ(SetAPPBool(block.data(), APPTYPE_FLAGS16, 2, c.value, c.bit), c.result) << c.bit;
        EXPECT_EQ(GetAPPBool(block.data(), APPTYPE_FLAGS16, 2), c.after) << c.bit;
        // Only bytes 0-1 may change, so a write that spills into bytes 2-3 fails here.
        ExpectOnlyValueChanged(before, block, APPTYPE_FLAGS16, 2, 2);
    }
}

TEST_F(TypedAccessorTest, SerialPortCodesKeepTheirNeighbours) {
    struct Case {
        const char* name;
        std::function<uint8_t(void*)> set;
        uint8_t result;
        uint8_t byte4, byte5;
    };
    // Byte 4 = 0x0D: stop code 1, data-bits code 3, parity 0. Byte 5 = 0x04: type code 1.
    const Case cases[] = {
        {"parity 2", [](void* b) { return SetAPPUartParity(b, 0xFC, 3, 2); }, 1, 0x4D, 0x04},
        {"data bits 1", [](void* b) { return SetAPPUartDataBit(b, 0xFC, 3, 1); }, 1, 0x05, 0x04},
        {"stop bits 2", [](void* b) { return SetAPPUartStopBit(b, 0xFC, 3, 2); }, 1, 0x0E, 0x04},
        {"type 3", [](void* b) { return SetAPPUartType(b, 0xFC, 3, 3); }, 1, 0x0D, 0x0C},
        {"flow 5", [](void* b) { return SetAPPUartFlowCtrl(b, 0xFC, 3, 5); }, 1, 0x0D, 0xA4},
        {"stop code 4 does not fit", [](void* b) { return SetAPPUartStopBit(b, 0xFC, 3, 4); }, 0,
         0x0D, 0x04},
        {"parity 8 does not fit", [](void* b) { return SetAPPUartParity(b, 0xFC, 3, 8); }, 0, 0x0D,
         0x04},
    };
    for (const Case& c : cases) {
        // 00 C2 01 00 is 115200 (0x0001C200) little-endian, followed by the two code bytes and 3F
        // 00. Per the rows, byte 4 holds the stop code in bits 0-1, data bits in bits 2-3 and
        // parity in bits 5-7 (0x0D | 2<<5 = 0x4D). Byte 5 holds the type in bits 2-3 (3 gives
        // 0x0C) and flow control in bits 5-7 (5 gives 0xA4).
        Bytes block =
            Block("eVnS", {Setting(0xFC, 3, {0x00, 0xC2, 0x01, 0x00, 0x0D, 0x04, 0x3F, 0x00})});
        Bytes before = block;
        // A code too wide for its field, such as stop code 4 in two bits or parity 8 in three,
        // returns 0 and leaves both bytes as they were.
        EXPECT_EQ(c.set(block.data()), c.result) << c.name;
        uint32_t w[2] = {};
        GetAPPUART(block.data(), 0xFC, 3, w);
        EXPECT_EQ(w[0], 115200u) << c.name;
        // Word 1 is rebuilt from the expected code bytes, with the fixed 3F 00 in its upper half.
        EXPECT_EQ(w[1], 0x003F0000u | (uint32_t{c.byte5} << 8) | c.byte4) << c.name;
        // All 8 value bytes may differ here. The word comparisons above prove that the baud rate
        // and the neighbouring fields kept their values.
        ExpectOnlyValueChanged(before, block, 0xFC, 3, 8);
    }
}

// Text value areas of V = 36: at most 32 text bytes, flag byte at 33, used length at 34-35.
TEST_F(TypedAccessorTest, TextsAndBinaryData) {
    // Builds a one-item block with a 36-byte text area. The same builder gives the expected block
    // after a successful write, flag byte included.
    auto textBlock = [](uint8_t type, const std::string& text, uint8_t flag) {
        Bytes area(36, 0);
        std::memcpy(area.data(), text.data(), text.size());
        area[33] = flag;
        blocktest::PutLe16(area, 34, static_cast<uint16_t>(text.size()));
        return Block("eVnS", {Setting(type, 1, area)});
    };
    struct Case {
        const char* name;
        uint8_t type;
        std::string old, text;
        uint8_t result;
    };
    // With V = 36, 32 text bytes fit and 33 are refused. The flag 0x5A must survive every write,
    // for hidden texts and comma lists as well.
    const Case cases[] = {
        {"V - 4 bytes accepted", APPTYPE_TEXT, "abc", std::string(32, 'x'), 1},
        {"V - 3 bytes refused", APPTYPE_TEXT, "abc", std::string(33, 'x'), 0},
        {"shorter text clears the old tail", APPTYPE_TEXT, "hello world", "hi", 1},
        {"empty text", APPTYPE_TEXT, "hello", "", 1},
        {"hidden text keeps its flag byte", APPTYPE_HIDDEN_TEXT, std::string(32, 'p'), "new", 1},
        {"comma list keeps its flag byte", APPTYPE_TEXT_LIST, "a,b", "c,d,e", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes block = textBlock(c.type, c.old, 0x5A);
        Bytes before = block;
        ASSERT_EQ(SetAPPAscii(block.data(), c.type, 1, c.text.c_str()), c.result);
        // A successful write must equal a freshly built block with the new text. So a shorter text
        // must zero the old tail and update the length. A refused write leaves the block as it
        // was.
        Bytes expected = c.result ? textBlock(c.type, c.text, 0x5A) : before;
        EXPECT_EQ(block, expected);
        char out[APPITEM_AREA_SIZE];
        ASSERT_EQ(GetAPPAscii(block.data(), c.type, 1, out), 36);
        // Reads at most the 32 text bytes, since a full 32-byte text has no terminator among them.
        EXPECT_EQ(std::string(out, strnlen(out, 32)), c.result ? c.text : c.old);
    }

    // A 36-byte binary area with flag 0, reusing the text builder.
    Bytes block = textBlock(APPTYPE_BINARY, "", 0);
    const uint8_t data[] = {0, 1, 0, 2, 0};
    // Embedded zero bytes count, so the stored length is 5, not the length up to the first zero.
    ASSERT_EQ(SetAPPBinary(block.data(), APPTYPE_BINARY, 1, data, sizeof data), 1);
    uint8_t out[APPITEM_AREA_SIZE];
    ASSERT_EQ(GetAPPBinary(block.data(), APPTYPE_BINARY, 1, out), 36);
    EXPECT_EQ(Bytes(out, out + 5), Bytes(data, data + 5));
    EXPECT_EQ(blocktest::Le16(out + 34), 5);
    // A negative length is refused with 0, as is a null text pointer in the next line.
    EXPECT_EQ(SetAPPBinary(block.data(), APPTYPE_BINARY, 1, data, -1), 0);
    EXPECT_EQ(SetAPPAscii(block.data(), APPTYPE_TEXT, 1, nullptr), 0);

    // A 12-byte area holding 8 data bytes, with length 2 at bytes 10-11. The length field sits at
    // the end of whatever size the area has.
    Bytes twelve =
        Block("eVnS", {Setting(APPTYPE_BINARY, 4, {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 2, 0})});
    // Any byte past the 12-byte area that the read wrote would lose this fill.
    std::memset(out, 0xEE, sizeof out);
    ASSERT_EQ(GetAPPBinary(twelve.data(), APPTYPE_BINARY, 4, out), 12);
    EXPECT_EQ(blocktest::Le16(out + 10), 2);
    EXPECT_EQ(out[12], 0xEE) << "nothing copied beyond the value area";
}

// Value areas too small for the accessor, or above 1024 bytes: reads give nothing, writes are
// refused and the block stays as it was. Blocks are sized exactly, so an overrun shows under
// the sanitizers.
TEST_F(TypedAccessorTest, UndersizedAndOversizedItems) {
    struct Case {
        const char* name;
        uint8_t type;
        size_t valueSize;
        std::function<uint8_t(void*)> set;
    };
    // Each area is smaller than what its accessor touches. The MAC reaches value byte 7, so 6
    // bytes are short. The serial type lives in byte 5 and the stop code in byte 4, so 5 and 4
    // bytes are each one short. The last row fits an int16 but is above the 1024-byte limit.
    const Case cases[] = {
        {"int32 into 2 bytes", 0x97, 2, [](void* b) { return SetAPPInt32(b, 0x97, 1, 7); }},
        {"int16 into 1 byte", 0x90, 1, [](void* b) { return SetAPPInt16(b, 0x90, 1, 7); }},
        {"bool into 1 byte", 0x91, 1, [](void* b) { return SetAPPBool(b, 0x91, 1, 1, 3); }},
        {"double into 4 bytes", 0x9A, 4, [](void* b) { return SetAPPDouble(b, 0x9A, 1, 1.0); }},
        {"int64 into 4 bytes", 0x98, 4, [](void* b) { return SetAPPInt64(b, 0x98, 1, 1); }},
        {"float into 3 bytes", 0x99, 3, [](void* b) { return SetAPPFloat(b, 0x99, 1, 1.0f); }},
        {"ipv6 into 8 bytes", 0x95, 8,
         [](void* b) {
             uint8_t a[16] = {};
             return SetAPPIPv6(b, 0x95, 1, a);
         }},
        {"mac into 6 bytes", 0x96, 6,
         [](void* b) {
             uint8_t m[6] = {};
             return SetAPPMAC(b, 0x96, 1, m);
         }},
        {"serial type into 5 bytes", 0xFC, 5,
         [](void* b) { return SetAPPUartType(b, 0xFC, 1, 1); }},
        {"stop bits into 4 bytes", 0xFC, 4,
         [](void* b) { return SetAPPUartStopBit(b, 0xFC, 1, 1); }},
        {"empty text into 3 bytes", 0x92, 3, [](void* b) { return SetAPPAscii(b, 0x92, 1, ""); }},
        {"value area above 1024", 0x90, 1028, [](void* b) { return SetAPPInt16(b, 0x90, 1, 7); }},
    };
    for (const Case& c : cases) {
        // Area bytes of 0x11 make any stray write visible.
        Bytes area(c.valueSize, 0x11);
        Bytes block = Block("eVnS", {Setting(c.type, 1, area)});
        // The setter works on exact, while block stays as the reference.
        Bytes exact = block;
        EXPECT_EQ(c.set(exact.data()), 0) << c.name;
        EXPECT_EQ(exact, block) << c.name;
    }

    // Reads keep the same size limits. The getters do not tie the type code to a value kind:
    // GetAPPInt16 reads 0x1234 from this 2-byte item of type 0x97, while GetAPPInt32 returns 0.
    Bytes two = Block("eVnS", {Setting(0x97, 1, {0x34, 0x12})});
    EXPECT_EQ(GetAPPInt32(two.data(), 0x97, 1), 0);
    EXPECT_EQ(GetAPPInt16(two.data(), 0x97, 1), 0x1234);
    Bytes four = Block("eVnS", {Setting(0x96, 1, {1, 2, 3, 4})});
    // The prefilled outputs show that a too-small item leaves them as they were rather than
    // zeroing them.
    uint8_t mac[6] = {9, 9, 9, 9, 9, 9};
    GetAPPMAC(four.data(), 0x96, 1, mac);
    EXPECT_EQ(Bytes(mac, mac + 6), Bytes(6, 9));
    EXPECT_EQ(GetAPPDouble(four.data(), 0x96, 1), 0.0);
    uint32_t uart[2] = {5, 5};
    GetAPPUART(four.data(), 0x96, 1, uart);
    EXPECT_EQ(uart[0], 5u);
    // A 1028-byte area is refused even for a 2-byte read, and a text read returns 0 instead of a
    // size.
    Bytes big = Block("eVnS", {Setting(0x90, 1, Bytes(1028, 0x22))});
    EXPECT_EQ(GetAPPInt16(big.data(), 0x90, 1), 0);
    char text[APPITEM_AREA_SIZE];
    EXPECT_EQ(GetAPPAscii(big.data(), 0x90, 1, text), 0);
}

TEST_F(TypedAccessorTest, AbsentItemsAndNullBlocks) {
    Bytes before = envs;
    // This value must survive the failed reads below.
    uint32_t ipv4 = 0xCAFEF00D;
    // Instance 9 is absent from the fixture. Reads give 0 and leave their outputs alone, writes
    // return 0, and the block stays equal to its copy.
    EXPECT_EQ(GetAPPInt16(envs.data(), 0x90, 9), 0);
    GetAPPIPv4(envs.data(), 0x94, 9, &ipv4);
    EXPECT_EQ(ipv4, 0xCAFEF00Du);
    EXPECT_EQ(SetAPPInt16(envs.data(), 0x90, 9, 1), 0);
    EXPECT_EQ(SetAPPAscii(envs.data(), 0x92, 9, "x"), 0);
    EXPECT_EQ(envs, before);

    char text[APPITEM_AREA_SIZE];
    // A null block makes every getter and setter here return 0 (0.0 for double) without touching
    // the output.
    EXPECT_EQ(GetAPPInt16(nullptr, 0x90, 1), 0);
    EXPECT_EQ(GetAPPInt64(nullptr, 0x98, 1), 0);
    EXPECT_EQ(GetAPPDouble(nullptr, 0x9A, 1), 0.0);
    EXPECT_EQ(GetAPPAscii(nullptr, 0x92, 1, text), 0);
    EXPECT_EQ(SetAPPInt16(nullptr, 0x90, 1, 1), 0);
    EXPECT_EQ(SetAPPBool(nullptr, 0x91, 1, 1, 0), 0);
    EXPECT_EQ(SetAPPAscii(nullptr, 0x92, 1, "x"), 0);
    EXPECT_EQ(SetAPPUartParity(nullptr, 0xFC, 1, 1), 0);
    GetAPPIPv4(nullptr, 0x94, 1, &ipv4);
    EXPECT_EQ(ipv4, 0xCAFEF00Du);
}

}  // namespace

namespace {

TEST(SetAPPAscii, TextTakenFromTheItemItself) {
    Bytes area(36, 0);
    std::memcpy(area.data(), "hello world", 11);
    blocktest::PutLe16(area, 34, 11);
    Bytes block = Block("eVnS", {Setting(APPTYPE_TEXT, 1, area)});
    // Points at "world" inside the item's own value area: past the 16-byte block header and the
    // 4-byte item header, then 6 bytes into "hello world".
    const char* tail = reinterpret_cast<const char*>(block.data()) + 16 + 4 + 6;  // "world"
    // Source and destination overlap, and the result must still be "world" with the old tail
    // cleared. A write that cleared the area before copying would lose the text.
    ASSERT_EQ(SetAPPAscii(block.data(), APPTYPE_TEXT, 1, tail), 1);
    char out[APPITEM_AREA_SIZE];
    ASSERT_EQ(GetAPPAscii(block.data(), APPTYPE_TEXT, 1, out), 36);
    EXPECT_STREQ(out, "world");
}

}  // namespace
