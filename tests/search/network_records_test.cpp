// Duplicate dropping and the sort of the search records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexorlib.h"
#include "vexorlib/search/answer_parser.h"
#include "vexorlib/search/network_records.h"

namespace vexor {
namespace {

// Builds a zeroed record, with each text copied through CopyCut into its fixed-size array. The
// defaults keep port and host fixed, so each duplicate case below differs from the first record in
// a single field.
_NETWORK Record(const char* path, const char* ip, int port = 80, const char* host = "h.local",
                const char* eui = "", const char* comment = "", const char* device = "") {
    _NETWORK r{};
    CopyCut(r.path, sizeof r.path, path);
    CopyCut(r.ip, sizeof r.ip, ip);
    CopyCut(r.host, sizeof r.host, host);
    CopyCut(r.eui, sizeof r.eui, eui);
    CopyCut(r.comment, sizeof r.comment, comment);
    CopyCut(r.device, sizeof r.device, device);
    r.port = port;
    return r;
}

TEST(NetworkRecords, Duplicates) {
    DuplicateFilter filter;
    const _NETWORK first = Record("ser1", "10.0.0.1", 443);
    ASSERT_FALSE(filter.IsDuplicateRecord(first));
    // This has the same path, address, port and host, but a different adapter index and comment.
    // Since it must still count as a duplicate, neither of those two fields is part of the
    // filter's key.
    _NETWORK otherAdapter = first;
    otherAdapter.adapterIndex = 9;
    CopyCut(otherAdapter.comment, sizeof otherAdapter.comment, "changed comment");
    struct Case {
        const char* what;
        _NETWORK record;
        bool duplicate;
    };
    // The cases run in order against one filter. Each record judged new is remembered from then
    // on, and that is what the final check relies on.
    const Case cases[] = {
        {"the answer to the second query", first, true},
        {"the same answer through another adapter", otherAdapter, true},
        {"another path", Record("ser2", "10.0.0.1", 443), false},
        {"another address", Record("ser1", "10.0.0.2", 443), false},
        {"another port", Record("ser1", "10.0.0.1", 80), false},
        {"another host", Record("ser1", "10.0.0.1", 443, "other.local"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filter.IsDuplicateRecord(c.record), c.duplicate) << c.what;
    // What was new once is listed now.
    EXPECT_TRUE(filter.IsDuplicateRecord(Record("ser2", "10.0.0.1", 443)));
}

TEST(NetworkRecords, CompareIPv4Text) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"10.0.0.2", "192.168.0.5", -1},
        {"192.168.0.5", "10.0.0.2", 1},
        {"10.0.0.10", "10.0.0.9", 1},
        {"1.2.3.4", "1.2.3.4", 0},
        {"", "0.0.0.0", 0},
        {"10.x.0.1", "10.0.0.1", 0},
        {"10.1", "10.1.0.0", 0},
        {"255.255.255.255", "0.0.0.1", 1},
    };
    for (const Case& c : cases) {
        const int r = CompareIPv4Text(c.a, c.b);
        // Only the sign is checked, so any magnitude the function returns is accepted.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

// Sorts its own copy, because records is taken by value, and returns the comment tags in the
// resulting order.
std::vector<std::string> Order(std::vector<_NETWORK> records, int column, bool ascending) {
    SortNetworkItems(records, column, ascending);
    std::vector<std::string> tags;
    for (const _NETWORK& r : records) tags.push_back(r.comment);
    return tags;
}

TEST(NetworkRecords, SortTable) {
    // The comment names each record; the column under test differs.
    const std::vector<_NETWORK> records = {
        Record("b", "192.168.0.5", 80, "h2", "cc", "A", "y"),
        Record("a", "10.0.0.2", 8080, "h3", "aa", "B", "z"),
        Record("c", "10.0.0.10", 80, "h1", "bb", "C", "x"),
    };
    struct Case {
        int column;
        bool ascending;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {SORT_PATH, true, {"B", "A", "C"}},
        {SORT_PATH, false, {"C", "A", "B"}},
        {SORT_EUI, true, {"B", "C", "A"}},
        {SORT_IP, true, {"B", "C", "A"}},
        {SORT_IP, false, {"A", "C", "B"}},
        {SORT_COMMENT, true, {"A", "B", "C"}},
        {SORT_DEVICE, true, {"C", "A", "B"}},
        {SORT_HOST, true, {"C", "A", "B"}},
        // Ports: ascending lists the larger port first; of equal ports the later record wins.
        {SORT_PORT, true, {"B", "C", "A"}},
        {SORT_PORT, false, {"A", "C", "B"}},
        {99, true, {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Order(records, c.column, c.ascending), c.order)
            << "column " << c.column << (c.ascending ? " ascending" : " descending");
    }
}

}  // namespace
}  // namespace vexor
