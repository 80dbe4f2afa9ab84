/*
 * Parses multicast DNS response datagrams into _NETWORK records. ReadResponseHeader accepts only
 * responses and reads the four section counts; WalkRecords then skips the questions, reads every
 * record with ReadRecord and hands answer and additional records to a visitor. ParseServiceAnswer
 * builds a device record from A, PTR, SRV and TXT records, while ParseAddressAnswer looks for the
 * A record of one host name. Any record that overruns the datagram refuses the whole datagram, and
 * the caller's record is written only on success.
 */
#include "vexorlib/search/answer_parser.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "vexorlib/search/dns_name.h"

namespace vexor {

namespace {

// ID, flags and four 16-bit section counts.
constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kRecordFixedSize = 10;  // TYPE, CLASS, TTL, RDLENGTH
constexpr std::size_t kSrvFixedSize = 6;      // priority, weight, port
// The QR bit of the flags word: set in responses.
constexpr std::uint16_t kResponseBit = 0x8000;
constexpr std::uint16_t kClassMask = 0x7FFF;  // without the cache-flush bit
constexpr int kDefaultPort = 80;

// Big-endian: bytes 01 BB give 443. The caller must make sure two bytes are there.
std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

struct Header {
    std::uint16_t questions = 0;
    std::uint16_t answers = 0;
    std::uint16_t authorities = 0;
    std::uint16_t additionals = 0;
};

// A response header, or false.
bool ReadResponseHeader(const std::uint8_t* data, std::size_t length, Header& header) {
    if (length < kHeaderSize) return false;
    if ((U16(data + 2) & kResponseBit) == 0) return false;  // a query, maybe our own
    header.questions = U16(data + 4);
    header.answers = U16(data + 6);
    header.authorities = U16(data + 8);
    header.additionals = U16(data + 10);
    return true;
}

// Each question is a name followed by four bytes of QTYPE and QCLASS. The name may run to the end
// of the datagram.
bool SkipQuestions(const std::uint8_t* data, std::size_t length, int count, std::size_t& pos) {
    std::string name;
    for (int i = 0; i < count; ++i) {
        if (!ReadDnsName(data, length, pos, length, name, pos)) return false;
        if (length - pos < 4) return false;
        pos += 4;
    }
    return true;
}

struct ResourceRecord {
    std::string owner;
    std::uint16_t type = 0;
    std::uint16_t rrClass = 0;
    std::size_t dataStart = 0;
    std::size_t dataLength = 0;
};

bool ReadRecord(const std::uint8_t* data, std::size_t length, std::size_t& pos,
                ResourceRecord& rr) {
    if (!ReadDnsName(data, length, pos, length, rr.owner, pos)) return false;
    if (length - pos < kRecordFixedSize) return false;
    rr.type = U16(data + pos);
    rr.rrClass = U16(data + pos + 2);
    // TTL, bytes 4 to 7, is not needed and is skipped.
    rr.dataLength = U16(data + pos + 8);
    rr.dataStart = pos + kRecordFixedSize;
    // Record data that runs past the datagram refuses it.
    if (rr.dataLength > length - rr.dataStart) return false;
    pos = rr.dataStart + rr.dataLength;
    return true;
}

// Walks answer, authority and additional records; `visit` sees those of the answer and
// additional sections and may refuse the datagram by returning false.
template <typename Visit>
bool WalkRecords(const std::uint8_t* data, std::size_t length, const Header& header,
                 Visit&& visit) {
    std::size_t pos = kHeaderSize;
    if (!SkipQuestions(data, length, header.questions, pos)) return false;
    const int sections[3] = {header.answers, header.authorities, header.additionals};
    ResourceRecord rr;
    for (int section = 0; section < 3; ++section) {
        for (int i = 0; i < sections[section]; ++i) {
            if (!ReadRecord(data, length, pos, rr)) return false;
            // Authority records are not visited but must still be read, because the additional
            // records follow them.
            if (section != 1 && !visit(rr)) return false;
        }
    }
    return true;
}

void FormatIPv4(const std::uint8_t* p, char* field, std::size_t width) {
    std::snprintf(field, width, "%d.%d.%d.%d", p[0], p[1], p[2], p[3]);
}

// substr clamps, so a prefix longer than the text compares unequal and nothing throws.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The TXT strings of interest; false when one holds a NUL byte or overruns the data.
bool ReadTxt(const std::uint8_t* data, const ResourceRecord& rr, _NETWORK& record) {
    std::size_t pos = rr.dataStart;
    const std::size_t end = rr.dataStart + rr.dataLength;
    while (pos < end) {
        // A TXT string is a length byte and that many bytes. With five bytes left, length 4 fits
        // and length 5 is refused.
        const std::size_t size = data[pos];
        if (size > end - pos - 1) return false;
        const std::string_view text(reinterpret_cast<const char*>(data + pos + 1), size);
        pos += 1 + size;
        if (text.find('\0') != std::string_view::npos) return false;
        // The slash is part of the prefix, so "path=/vdb" stores "vdb". A later string with the
        // same key overwrites an earlier one; unknown keys are ignored.
        if (StartsWith(text, "path=/")) {
            CopyCut(record.path, sizeof record.path, text.substr(6));
        } else if (StartsWith(text, "rdt=") || StartsWith(text, "rdm=")) {
            // Our own query's parameters, echoed by some responders.
        } else if (StartsWith(text, "eui")) {
            // Any key starting "eui" counts; its value is what follows the first '=', and a string
            // without '=' is ignored.
            const std::size_t equals = text.find('=');
            if (equals != std::string_view::npos) {
                CopyCut(record.eui, sizeof record.eui, text.substr(equals + 1));
            }
        } else if (StartsWith(text, "device=")) {
            CopyCut(record.device, sizeof record.device, text.substr(7));
        } else if (StartsWith(text, "comment=")) {
            CopyCut(record.comment, sizeof record.comment, text.substr(8));
        }
    }
    return true;
}

// ASCII-only case folding, since DNS names compare without regard to case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

// At most width - 1 bytes are copied and every byte after them is zeroed, so the field is always
// terminated: width 16 and a 20-character value keep 15 characters.
void CopyCut(char* field, std::size_t width, std::string_view value) {
    if (width == 0) return;
    const std::size_t count = value.size() < width - 1 ? value.size() : width - 1;
    std::memcpy(field, value.data(), count);
    std::memset(field + count, 0, width - count);
}

bool ParseServiceAnswer(const std::uint8_t* data, std::size_t length, int adapterIndex,
                        _NETWORK& record) {
    Header header;
    if (!ReadResponseHeader(data, length, header)) return false;

    // Filled locally so a datagram refused halfway leaves the caller's record untouched.
    _NETWORK parsed{};
    parsed.adapterIndex = adapterIndex;
    // Stays 80 unless an SRV record brings a port.
    parsed.port = kDefaultPort;
    std::string name;
    std::size_t next = 0;
    const bool ok = WalkRecords(data, length, header, [&](const ResourceRecord& rr) {
        const std::size_t dataEnd = rr.dataStart + rr.dataLength;
        switch (rr.type) {
            case kTypeA:
                // Anything but four address bytes refuses the datagram; with several A records the
                // last one wins.
                if (rr.dataLength != 4) return false;
                FormatIPv4(data + rr.dataStart, parsed.ip, sizeof parsed.ip);
                return true;
            case kTypePtr:
                if (!ReadDnsName(data, length, rr.dataStart, dataEnd, name, next)) return false;
                CopyCut(parsed.instance, sizeof parsed.instance, name);
                return true;
            case kTypeSrv:
                // More than priority, weight and port are needed so that a target name follows;
                // the port is bytes 4 and 5.
                if (rr.dataLength <= kSrvFixedSize) return false;
                if (!ReadDnsName(data, length, rr.dataStart + kSrvFixedSize, dataEnd, name, next))
                    return false;
                parsed.port = U16(data + rr.dataStart + 4);
                CopyCut(parsed.host, sizeof parsed.host, name);
                return true;
            case kTypeTxt:
                return ReadTxt(data, rr, parsed);
            default:
                return true;
        }
    });
    if (!ok) return false;

    parsed.secure = StartsWith(parsed.instance, "vdb-wss") ? 1 : 0;
    // Runs after all records, so a device= string wins wherever it stood.
    if (parsed.device[0] == '\0') CopyCut(parsed.device, sizeof parsed.device, parsed.path);
    record = parsed;
    return true;
}

bool ParseAddressAnswer(const std::uint8_t* data, std::size_t length, std::string_view hostName,
                        _NETWORK& record) {
    Header header;
    if (!ReadResponseHeader(data, length, header)) return false;

    const std::uint8_t* address = nullptr;
    const bool ok = WalkRecords(data, length, header, [&](const ResourceRecord& rr) {
        // Only A records of class IN count, with the cache-flush bit masked off (0x8001 becomes
        // 1), and only when the owner matches hostName; the last match wins.
        if (rr.type == kTypeA && (rr.rrClass & kClassMask) == kClassIn && rr.dataLength == 4 &&
            EqualsIgnoringCase(rr.owner, hostName)) {
            address = data + rr.dataStart;
        }
        return true;
    });
    if (!ok || address == nullptr) return false;

    // Only ip and host are written; the other fields keep what the caller put there. The host is
    // cut to 23 characters.
    FormatIPv4(address, record.ip, sizeof record.ip);
    CopyCut(record.host, sizeof record.host, hostName);
    return true;
}

}  // namespace vexor
