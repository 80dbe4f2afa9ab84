// The simulator's search side: reading the host's query, and answers that carry what they claim.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/devsim/search_answers.h"

namespace devsim {
namespace {

// The query a host sends for "_pkg._sub" with a 2000 ms response time, header to TXT.
Bytes GoldenQuery() {
    Bytes q = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    for (const char* label : {"_pkg", "_sub", "_vexor", "_tcp", "local"}) {
        q.push_back(static_cast<uint8_t>(std::strlen(label)));
        q.insert(q.end(), label, label + std::strlen(label));
    }
    const Bytes tail = {0,   0,   0xFF, 0x80, 0x01, 0xC0, 0x0C, 0,   16,  0,   1,
                        0,   0,   0,    120,  0,    15,   8,    'r', 'd', 't', '=',
                        '2', '0', '0',  '0',  5,    'r',  'd',  'm', '=', '0'};
    q.insert(q.end(), tail.begin(), tail.end());
    return q;
}

TEST(DevsimSearch, ReadsTheHostsQuery) {
    const Bytes q = GoldenQuery();
    const auto query = ParseSearchQuery(q.data(), q.size());
    ASSERT_TRUE(query.has_value());
    EXPECT_EQ(query->name, "_pkg._sub._vexor._tcp.local");
    EXPECT_EQ(query->type, kTypeAny);
    EXPECT_EQ(query->rdt_ms, 2000u);
    // Every cut of it either reads or is refused; none reads past its end.
    for (size_t n = 0; n < q.size(); ++n) {
        const Bytes cut(q.begin(), q.begin() + static_cast<long>(n));
        (void)ParseSearchQuery(cut.data(), cut.size());
    }
}

TEST(DevsimSearch, AnswersAndLoopsAreNoQueries) {
    const Bytes answer = DeviceAnswer("_pkg._sub._vexor._tcp.local", FixedSearchDevices()[0]);
    EXPECT_FALSE(ParseSearchQuery(answer.data(), answer.size()).has_value());
    // A question whose name points at itself.
    const Bytes loop = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0xC0, 12, 0, 1, 0, 1};
    EXPECT_FALSE(ParseSearchQuery(loop.data(), loop.size()).has_value());
}

TEST(DevsimSearch, AnswerNamesAreCompressed) {
    const auto devices = FixedSearchDevices();
    ASSERT_EQ(devices.size(), 3u);
    const Bytes answer = DeviceAnswer("_pkg._sub._vexor._tcp.local", devices[1]);
    // Header: a response with four answers.
    EXPECT_EQ(answer[2], 0x84);
    EXPECT_EQ(answer[7], 4);
    // "_vexor._tcp.local" is written once and pointed at afterwards.
    const std::string text(answer.begin(), answer.end());
    EXPECT_EQ(text.find("_vexor"), text.rfind("_vexor"));
    EXPECT_NE(text.find("\x0bvdb-ws-0002\xc0"), std::string::npos);
}

TEST(DevsimSearch, GeneratedDevicesAreDistinct) {
    const auto devices = GeneratedSearchDevices(1000);
    ASSERT_EQ(devices.size(), 1000u);
    EXPECT_NE(devices[0].address, devices[999].address);
    EXPECT_EQ(devices[999].instance, "vdb-wss-0999");
}

}  // namespace
}  // namespace devsim
