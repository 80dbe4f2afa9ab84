// The queries as bytes, and which names may be searched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexorlib.h"
#include "vexorlib/search/search_query.h"

namespace vexor {
namespace {

// Copies only the used part of the fixed buffer, the first length bytes.
std::vector<std::uint8_t> Bytes(const QueryBuffer& q) {
    return {q.bytes, q.bytes + q.length};
}

// Keeps only hex digits, so the spaces in the golden strings are layout only. An odd trailing
// digit is dropped.
std::vector<std::uint8_t> Hex(const std::string& text) {
    std::vector<std::uint8_t> out;
    std::string digits;
    for (char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// Encoded question name shared by all three golden service queries.
const std::string kPkgSubName =
    "04 5f 70 6b 67  04 5f 73 75 62  06 5f 76 65 78 6f 72  04 5f 74 63 70  05 6c 6f 63 61 6c  00";

TEST(SearchQuery, GoldenServiceQueries) {
    struct Case {
        int mode;
        int responseMs;
        std::string expected;
    };
    const std::string header = "0000 0000 0001 0000 0000 0001";
    // The three cases differ only in the word after the name, and in the last record's length
    // field and text, which follow responseMs. Unicast sets a different word from the other two
    // modes, and the 500 ms case is one byte shorter.
    const Case cases[] = {
        {SEARCH_UNICAST, 1000,
         header + kPkgSubName + "00ff 8001  c00c 0010 0001 00000078 000f" +
             "08 72 64 74 3d 31 30 30 30  05 72 64 6d 3d 30"},
        {SEARCH_MULTICAST, 2000,
         header + kPkgSubName + "00ff 0001  c00c 0010 0001 00000078 000f" +
             "08 72 64 74 3d 32 30 30 30  05 72 64 6d 3d 30"},
        {SEARCH_BROADCAST, 500,
         header + kPkgSubName + "00ff 0001  c00c 0010 0001 00000078 000e" +
             "07 72 64 74 3d 35 30 30  05 72 64 6d 3d 30"},
    };
    for (const Case& c : cases) {
        QueryBuffer q;
        ASSERT_TRUE(BuildServiceQuery("_pkg._sub._vexor._tcp.local", c.mode, c.responseMs, q));
        EXPECT_EQ(Bytes(q), Hex(c.expected)) << "mode " << c.mode;
    }
}

TEST(SearchQuery, GoldenAddressQuery) {
    QueryBuffer q;
    ASSERT_TRUE(BuildAddressQuery("Dev-1.local", SEARCH_UNICAST, q));
    EXPECT_EQ(Bytes(q), Hex("0000 0000 0001 0000 0000 0000  05 44 65 76 2d 31 05 6c 6f 63 61 6c 00"
                            "0001 8001"));
    // For multicast only the final word is checked, against the unicast bytes above, which differ
    // there.
    ASSERT_TRUE(BuildAddressQuery("Dev-1.local", SEARCH_MULTICAST, q));
    EXPECT_EQ(q.bytes[q.length - 1], 0x01);
    EXPECT_EQ(q.bytes[q.length - 2], 0x00);
}

TEST(SearchQuery, ServiceNameFromSubtype) {
    // An empty subtype gives the bare service name, with no leading dot.
    EXPECT_EQ(ServiceQueryName(""), "_vexor._tcp.local");
    EXPECT_EQ(ServiceQueryName("_pkg._sub"), "_pkg._sub._vexor._tcp.local");
}

TEST(SearchQuery, NameCheck) {
    struct Case {
        std::string name;
        bool ok;
    };
    const Case cases[] = {
        {"_vexor._tcp.local", true},
        {"dev.local", true},
        {"dev.LOCAL", true},
        {"a.LoCaL", true},
        {".local", false},      // the domain alone
        {"x.local", true},      // 7 characters
        {"xlocal", false},      // no dot
        {".dev.local", false},  // begins with a dot
        {"dev.example.com", false},
        {"dev.local.", false},  // trailing dot: the last part is empty
        {"dev.locals", false},
        {"dev..local", false},  // an empty label would end the name early
        {std::string(63, 'a') + ".local", true},
        {std::string(64, 'a') + ".local", false},  // would read as a compression pointer
        {"", false},
    };
    // Going by these cases, a name passes only as one or more nonempty labels of at most 63 bytes
    // followed by local, in any letter case.
    for (const Case& c : cases) EXPECT_EQ(IsLocalName(c.name), c.ok) << '"' << c.name << '"';
}

TEST(SearchQuery, NeverPassesTheBuffer) {
    // Longest name whose query still fits: 12 header + name + 2 + 4 + 2 + 10 + 15 (rdt=1000).
    std::string fits = std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                       std::string(63, 'c') + "." + std::string(13, 'd') + ".local";
    QueryBuffer q;
    // The name encodes to 3 × 64 + 14 + 6 + 1 = 213 bytes. By the formula above, 12 + 213 + 2 + 4
    // + 2 + 10 + 15 = 258 fills the buffer to the byte, so one more character must fail.
    EXPECT_TRUE(BuildServiceQuery(fits, SEARCH_MULTICAST, 1000, q));
    EXPECT_EQ(q.length, kQueryCapacity);
    EXPECT_FALSE(BuildServiceQuery("e" + fits, SEARCH_MULTICAST, 1000, q));
    // Even when the build fails, the recorded length stays within the capacity.
    EXPECT_LE(q.length, kQueryCapacity);
    // A longer response time makes the TXT longer.
    EXPECT_FALSE(BuildServiceQuery(fits, SEARCH_MULTICAST, 10000, q));
}

}  // namespace
}  // namespace vexor
