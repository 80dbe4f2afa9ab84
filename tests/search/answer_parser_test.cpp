// Search answers as bytes in, records out: what real responders send, and what must be dropped.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/search/dns_datagram.h"
#include "vexorlib.h"
#include "vexorlib/search/answer_parser.h"
#include "vexorlib/search/search_query.h"

namespace vexor {
namespace {

using test::Datagram;

struct DeviceTexts {
    std::string instance = "vdb-wss-0001";
    std::string host = "dev1.local";
    std::uint16_t port = 443;
    std::vector<std::string> txt = {"path=/ser1", "device=Gateway", "eui48=00:11:22:33:44:55",
                                    "comment=Lab rack"};
};

// A device's answer the way embedded responders write it: PTR, SRV, TXT and A in the answer
// section, every name after the first compressed.
Datagram DeviceAnswer(const DeviceTexts& t = {}) {
    // Builds a four-answer response with no question section. The PTR owner is the service name
    // written at offset 12. Every later name is a pointer into bytes already written, so the
    // parser must follow compression to rebuild each one.
    Datagram d;
    // 0x8400 sets the DNS response and authoritative-answer flags. The counts give no questions
    // and four answers.
    d.Header(0x8400, 0, 4, 0, 0);
    const std::size_t service = d.Here();
    d.Name("_pkg._sub._vexor._tcp.local");
    // The service name at offset 12 starts with "\x04_pkg" and "\x04_sub", five bytes each, so
    // "\x06_vexor" begins 10 bytes in.
    const std::size_t vexor = service + 10;  // "_vexor._tcp.local" inside the service name
    // RecordHead returns the position of the RDLENGTH it wrote as 0. PatchLength later sets it to
    // the bytes written since, so the name data after it can be any length.
    std::size_t at = d.RecordHead(12, 0);
    const std::size_t instance = d.Here();
    // The instance label is followed by a pointer, so the full instance name becomes
    // "<instance>._vexor._tcp.local".
    d.Labels(t.instance).Pointer(static_cast<std::uint16_t>(vexor));
    d.PatchLength(at);

    d.Pointer(static_cast<std::uint16_t>(instance));
    at = d.RecordHead(33, 0);
    // SRV priority and weight are both 0, followed by the port the parser must report.
    d.U16(0).U16(0).U16(t.port);
    const std::size_t host = d.Here();
    // Only the host's first label is written. The rest is a pointer to offset service+22 (10 + 7
    // for "\x06_vexor" + 5 for "\x04_tcp"), which is "local". So the host always ends in ".local",
    // whatever follows the first dot in t.host.
    d.Labels(t.host.substr(0, t.host.find('.'))).Pointer(static_cast<std::uint16_t>(service + 22));
    d.PatchLength(at);

    d.Pointer(static_cast<std::uint16_t>(instance));
    at = d.RecordHead(16, 0);
    // Each TXT string is written as a length byte plus its bytes. An empty string gives a zero
    // length byte.
    for (const std::string& s : t.txt) d.U8(static_cast<std::uint8_t>(s.size())).Raw(s);
    d.PatchLength(at);

    // The A record's owner points at the SRV target, so the address is tied to the host.
    d.Pointer(static_cast<std::uint16_t>(host));
    d.A(10, 213, 1, 2);
    return d;
}

// Parses into a heap record of exactly its size, so a write past the last field is caught.
struct Parsed {
    bool ok = false;
    // The record is a one-element vector so it lives on the heap with no slack around it.
    std::vector<_NETWORK> record = std::vector<_NETWORK>(1);
    const _NETWORK& r() const { return record[0]; }
};

Parsed Parse(const std::vector<std::uint8_t>& bytes, int adapter = 7) {
    Parsed p;
    // The datagram sits flush at the end of its own allocation.
    std::vector<std::uint8_t> exact(bytes);
    p.ok = ParseServiceAnswer(exact.data(), exact.size(), adapter, p.record[0]);
    return p;
}

TEST(AnswerParser, DeviceAnswerGivesEveryField) {
    // The expectations show how fields are derived. secure comes from the "vdb-wss" instance
    // prefix. The path loses its leading '/'. The instance keeps its "._vexor._tcp.local" suffix.
    const Parsed p = Parse(DeviceAnswer().bytes);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.r().secure, 1);
    EXPECT_EQ(p.r().port, 443);
    EXPECT_EQ(p.r().adapterIndex, 7);
    EXPECT_STREQ(p.r().ip, "10.213.1.2");
    EXPECT_STREQ(p.r().path, "ser1");
    EXPECT_STREQ(p.r().device, "Gateway");
    EXPECT_STREQ(p.r().eui, "00:11:22:33:44:55");
    EXPECT_STREQ(p.r().host, "dev1.local");
    EXPECT_STREQ(p.r().instance, "vdb-wss-0001._vexor._tcp.local");
    EXPECT_STREQ(p.r().comment, "Lab rack");
}

// Oversized values give the widths kept: path 15, device 15, eui 17, host 23, instance 31 and
// comment 33 characters. The ".local" of the 66-character host does not survive, so the cut keeps
// the leading characters.
TEST(AnswerParser, EveryTextIsCutAtItsFieldWidth) {
    DeviceTexts t;
    t.instance = std::string(60, 'i');
    t.host = std::string(60, 'h') + ".local";
    t.txt = {"path=/" + std::string(40, 'p'), "device=" + std::string(40, 'd'),
             "eui48=" + std::string(40, 'e'), "comment=" + std::string(60, 'c')};
    const Parsed p = Parse(DeviceAnswer(t).bytes);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(std::string(p.r().path), std::string(15, 'p'));
    EXPECT_EQ(std::string(p.r().device), std::string(15, 'd'));
    EXPECT_EQ(std::string(p.r().eui), std::string(17, 'e'));
    EXPECT_EQ(std::string(p.r().host), std::string(23, 'h'));
    EXPECT_EQ(std::string(p.r().instance), std::string(31, 'i'));
    EXPECT_EQ(std::string(p.r().comment), std::string(33, 'c'));
    EXPECT_STREQ(p.r().ip, "10.213.1.2");
}

// No case supplies a comment key, so comment stays empty each time. secure follows the instance:
// only the lowercase "vdb-wss" prefix gives 1; "vdb-ws", "x" and "VDB-WSS" give 0. Per the cases,
// "path=x" without a leading '/' gives an empty path.
TEST(AnswerParser, DefaultsAndTxtRules) {
    struct Case {
        const char* what;
        std::vector<std::string> txt;
        std::string instance;
        const char* path;
        const char* device;
        const char* eui;
        std::uint8_t secure;
    };
    const Case cases[] = {
        {"no device string: the path stands in", {"path=/ser2"}, "vdb-ws-2", "ser2", "ser2", "", 0},
        {"eui without '=' gives none", {"path=/a", "euiXYZ"}, "x", "a", "a", "", 0},
        {"eui after its first '='", {"eui64=01:02=03"}, "vdb-wss", "", "", "01:02=03", 1},
        {"a later string overwrites",
         {"path=/one", "path=/two", "device=d1", "device=d2"},
         "vdb-wssX",
         "two",
         "d2",
         "",
         1},
        {"query echoes and unknown keys are ignored",
         {"rdt=1000", "rdm=0", "foo=bar", "path=x"},
         "VDB-WSS",
         "",
         "",
         "",
         0},
        {"empty strings are skipped", {"", "path=/p", ""}, "vdb-ws", "p", "p", "", 0},
    };
    // Only the TXT strings and instance change, so the PTR/SRV/A framing stays valid and ok must
    // hold.
    for (const Case& c : cases) {
        DeviceTexts t;
        t.txt = c.txt;
        t.instance = c.instance;
        const Parsed p = Parse(DeviceAnswer(t).bytes);
        ASSERT_TRUE(p.ok) << c.what;
        EXPECT_STREQ(p.r().path, c.path) << c.what;
        EXPECT_STREQ(p.r().device, c.device) << c.what;
        EXPECT_STREQ(p.r().eui, c.eui) << c.what;
        EXPECT_EQ(p.r().secure, c.secure) << c.what;
        EXPECT_STREQ(p.r().comment, "") << c.what;
    }
}

// Without an SRV record the port defaults to 80. The host stays empty even though the A owner is
// "dev.local", since the host is taken only from an SRV target.
TEST(AnswerParser, WithoutSrvThePortIs80) {
    Datagram d;
    d.Header(0x8400, 0, 2, 0, 0);
    d.Name("dev.local").A(192, 168, 0, 5);
    // A single zero byte is the root name, used here as the TXT owner.
    d.U8(0).Txt({"path=/p"});  // owner: the root name
    const Parsed p = Parse(d.bytes);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.r().port, 80);
    EXPECT_STREQ(p.r().ip, "192.168.0.5");
    EXPECT_STREQ(p.r().host, "");
}

TEST(AnswerParser, RecordsInTheAdditionalSectionCount) {
    // A legacy-unicast style answer: the question repeated, the PTR as the answer, SRV, TXT and A
    // as additional records, with an authority record in between that is not read.
    Datagram d;
    // One question, one answer, one authority and three additional records.
    d.Header(0x8400, 1, 1, 1, 3);
    // Query type 255 (ANY) and class 1 (IN) follow the question name at offset 12.
    d.Name("_pkg._sub._vexor._tcp.local").U16(255).U16(1);
    d.Pointer(12);
    std::size_t at = d.RecordHead(12, 0);
    const std::size_t instance = d.Here();
    // 12 + 5 + 5 = 22 is where "\x06_vexor" starts inside the question name.
    d.Labels("zc-dev").Pointer(22);  // "_vexor._tcp.local" of the question
    d.PatchLength(at);
    d.Pointer(static_cast<std::uint16_t>(instance));
    // This authority TXT holds "/auth". The expectations below show it is skipped in favour of the
    // additional TXT.
    d.Txt({"path=/auth", "comment=authority"});
    d.Pointer(static_cast<std::uint16_t>(instance));
    // RDLENGTH 15 covers the 6 fixed SRV bytes, 7 for "\x06zchost" and 2 for the pointer.
    d.SrvHead(8443, 6 + 7 + 2);
    const std::size_t host = d.Here();
    // 22 + 7 + 5 = 34 lands on "\x05local" in the question.
    d.Labels("zchost").Pointer(34);  // "local"
    d.Pointer(static_cast<std::uint16_t>(instance)).Txt({"path=/zc", "comment=additional"});
    d.Pointer(static_cast<std::uint16_t>(host)).A(10, 213, 2, 9);
    const Parsed p = Parse(d.bytes);
    ASSERT_TRUE(p.ok);
    EXPECT_STREQ(p.r().instance, "zc-dev._vexor._tcp.local");
    EXPECT_EQ(p.r().port, 8443);
    EXPECT_STREQ(p.r().host, "zchost.local");
    EXPECT_STREQ(p.r().path, "zc");
    EXPECT_STREQ(p.r().comment, "additional");
    EXPECT_STREQ(p.r().ip, "10.213.2.9");
}

TEST(AnswerParser, CompressedQuestionNamesAreRead) {
    Datagram d;
    // The second question's name is compressed. The parser must step over it correctly to reach
    // the A record.
    d.Header(0x8400, 2, 1, 0, 0);
    d.Name("_vexor._tcp.local").U16(12).U16(1);
    d.Labels("_pkg._sub").Pointer(12).U16(12).U16(1);
    d.Pointer(12).A(1, 2, 3, 4);
    const Parsed p = Parse(d.bytes);
    ASSERT_TRUE(p.ok);
    EXPECT_STREQ(p.r().ip, "1.2.3.4");
}

// Builds the library's own multicast query for the service, to stand in for a query heard back on
// the socket.
std::vector<std::uint8_t> OwnQuery() {
    QueryBuffer q;
    BuildServiceQuery("_pkg._sub._vexor._tcp.local", SEARCH_MULTICAST, 1000, q);
    return {q.bytes, q.bytes + q.length};
}

// Every case must return false and leave all bytes of the record untouched. So nothing may be
// written into the record before the whole datagram has been checked.
TEST(AnswerParser, MalformedDatagramsAreDroppedWhole) {
    std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases;
    cases.push_back({"our own query looped back", OwnQuery()});
    // Six bytes, half of the 12-byte DNS header.
    cases.push_back({"shorter than a header", {0, 0, 0x84, 0, 0, 0}});
    {
        DeviceTexts t;
        // The explicit length 11 keeps the embedded NUL, which a C-string constructor would stop
        // at.
        t.txt = {"path=/ok", std::string("comment=a\0b", 11)};
        cases.push_back({"TXT string holding a NUL", DeviceAnswer(t).bytes});
    }
    {
        Datagram d = DeviceAnswer();
        // The datagram ends with RDLENGTH's two bytes and four address bytes, so size-5 is
        // RDLENGTH's low byte.
        d.bytes[d.bytes.size() - 5] = 5;  // A record's RDLENGTH 4 -> 5: past the end
        cases.push_back({"RDLENGTH past the end", d.bytes});
    }
    {
        Datagram d;
        d.Header(0x8400, 0, 1, 0, 0).U8(0);
        const std::size_t at = d.RecordHead(16, 0);
        d.U8(9).Raw("path=/x");  // string length 9 but only 7 bytes in the record
        d.PatchLength(at);
        d.U8(0).A(1, 1, 1, 1);  // bytes follow, so only the record bound catches it
        // Byte 7 is ANCOUNT's low byte. Raising it to 2 makes the trailing A a valid record, so
        // the TXT string overrun is the only fault.
        d.bytes[7] = 2;         // two answers
        cases.push_back({"TXT string past its record", d.bytes});
    }
    {
        Datagram d;
        d.Header(0x8400, 0, 1, 0, 0).Pointer(12).A(1, 1, 1, 1);
        cases.push_back({"pointer to itself", d.bytes});
    }
    {
        Datagram d;
        d.Header(0x8400, 0, 2, 0, 0);
        d.Labels("a").Pointer(30).A(1, 1, 1, 1);  // at 12: "a" then a pointer forward...
        d.Labels("b").Pointer(12).A(2, 2, 2, 2);  // ...to 28: "b" then back to 12
        cases.push_back({"pointer loop", d.bytes});
    }
    {
        Datagram d;
        // 0x3FFF is the largest 14-bit pointer offset, far past this datagram's end.
        d.Header(0x8400, 0, 1, 0, 0).Pointer(0x3FFF).A(1, 1, 1, 1);
        cases.push_back({"pointer out of range", d.bytes});
    }
    {
        Datagram d;
        // A length byte of 0x40 has top bits 01, which is neither a plain label length nor a
        // pointer.
        d.Header(0x8400, 0, 1, 0, 0).U8(0x40).Raw("x").U8(0).A(1, 1, 1, 1);
        cases.push_back({"reserved label type", d.bytes});
    }
    {
        Datagram d;
        d.Header(0x8400, 0, 1, 0, 0);
        // Five 64-byte labels plus the root byte make a 321-byte name.
        for (int i = 0; i < 5; ++i) d.Labels(std::string(63, 'n'));
        d.U8(0).A(1, 1, 1, 1);
        cases.push_back({"name longer than 255", d.bytes});
    }
    {
        Datagram d;
        d.Header(0x8400, 0, 1, 0, 0).U8(0);
        d.RecordHead(1, 3);
        d.U8(1).U8(2).U8(3);
        cases.push_back({"A record of 3 bytes", d.bytes});
    }
    {
        Datagram d;
        d.Header(0x8400, 0, 1, 0, 0).U8(0);
        // RDLENGTH 6 covers priority, weight and port but leaves no room for the target name.
        d.SrvHead(80, 6);
        cases.push_back({"SRV without a target", d.bytes});
    }
    {
        Datagram d;
        d.Header(0x8400, 0, 1, 0, 0).U8(0);
        d.RecordHead(12, 3);
        d.Labels("abcdef").U8(0);  // the name runs past RDLENGTH 3
        cases.push_back({"PTR name past its record", d.bytes});
    }
    {
        Datagram d = DeviceAnswer();
        // ANCOUNT 5 against four records sent, so the parser reads past the end looking for a
        // fifth.
        d.bytes[7] = 5;  // one answer more than there is
        cases.push_back({"more records announced than sent", d.bytes});
    }
    for (const auto& [what, bytes] : cases) {
        std::vector<_NETWORK> record(1);
        // 0x5A fills every byte so any partial write shows up as a changed byte.
        std::memset(record.data(), 0x5A, sizeof(_NETWORK));
        std::vector<std::uint8_t> exact(bytes);
        EXPECT_FALSE(ParseServiceAnswer(exact.data(), exact.size(), 1, record[0])) << what;
        const auto* raw = reinterpret_cast<const std::uint8_t*>(record.data());
        for (std::size_t i = 0; i < sizeof(_NETWORK); ++i) {
            ASSERT_EQ(raw[i], 0x5A) << what << ": byte " << i << " changed";
        }
    }
}

TEST(AnswerParser, EveryTruncationIsDropped) {
    const std::vector<std::uint8_t> full = DeviceAnswer().bytes;
    // Every proper prefix, from empty up to one byte short, must be rejected.
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        const Parsed p = Parse({full.begin(), full.begin() + static_cast<long>(cut)});
        EXPECT_FALSE(p.ok) << "cut at " << cut;
    }
}

bool ParseAddress(const Datagram& d, const char* name, _NETWORK& record) {
    std::vector<std::uint8_t> exact(d.bytes);
    return ParseAddressAnswer(exact.data(), exact.size(), name, record);
}

TEST(AddressAnswer, OnlyAFourByteARecordForTheNameAsked) {
    _NETWORK r{};
    Datagram d;
    d.Header(0x8400, 0, 5, 0, 0);
    d.Name("dev1.local").A(10, 0, 0, 1);
    d.Pointer(12).RecordHead(28, 16);  // AAAA
    for (int i = 0; i < 16; ++i) d.U8(0xFE);
    d.Name("other.local").A(10, 0, 0, 99);
    d.Pointer(12).RecordHead(1, 5);  // an A record of the wrong length
    d.U32(0x0A00004D).U8(0);
    d.Labels("DEV1").Pointer(17).A(10, 0, 0, 2);  // last match, other case
    EXPECT_TRUE(ParseAddress(d, "dev1.local", r));
    EXPECT_STREQ(r.ip, "10.0.0.2");
    EXPECT_STREQ(r.host, "dev1.local");
}

// Each failing datagram must leave ip at its preset value. They are an AAAA only, a query with
// flags 0, class 3 instead of IN, and a second answer that is a lone 0xC0. In the last one the
// first A matches, yet the broken tail still rejects the whole datagram.
TEST(AddressAnswer, NoMatchLeavesTheRecord) {
    _NETWORK r{};
    std::strcpy(r.ip, "10.9.9.9");
    Datagram aaaaOnly;
    aaaaOnly.Header(0x8400, 0, 1, 0, 0).Name("dev1.local").RecordHead(28, 16);
    for (int i = 0; i < 16; ++i) aaaaOnly.U8(1);
    Datagram query;
    query.Header(0x0000, 0, 1, 0, 0).Name("dev1.local").A(1, 1, 1, 1);
    Datagram otherClass;
    otherClass.Header(0x8400, 0, 1, 0, 0).Name("dev1.local").RecordHead(1, 4, 3);
    otherClass.U32(0x01010101);
    Datagram brokenTail = Datagram().Header(0x8400, 0, 2, 0, 0).Name("dev1.local").A(1, 1, 1, 1);
    brokenTail.U8(0xC0);
    for (const Datagram* d : {&aaaaOnly, &query, &otherClass, &brokenTail}) {
        EXPECT_FALSE(ParseAddress(*d, "dev1.local", r));
        EXPECT_STREQ(r.ip, "10.9.9.9");
    }
    // The cache-flush bit is part of a normal multicast answer.
    Datagram flush;
    // Class 0x8001 is IN with the top cache-flush bit set, carried in the additional section. Both
    // must be accepted.
    flush.Header(0x8400, 0, 0, 0, 1).Name("dev1.local").RecordHead(1, 4, 0x8001);
    flush.U32(0x0A000003);
    EXPECT_TRUE(ParseAddress(flush, "dev1.local", r));
    EXPECT_STREQ(r.ip, "10.0.0.3");
}

}  // namespace
}  // namespace vexor
