/*
 * Builds and reads the DNS wire format for the simulated LAN search. DnsWriter appends big-endian
 * fields and names, and remembers where each name suffix was written so that later names can end
 * in a pointer to it. Record leaves RDLENGTH zero, and End must be called after the record data to
 * fill it in. ParseSearchQuery uses ReadName to read the first question and any "rdt=" TXT value
 * of a host's query. The public functions build device and address answers, malformed datagrams
 * and device lists from these pieces.
 */
#include "tests/devsim/search_answers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace devsim {
namespace {

constexpr uint32_t kTtl = 120;
constexpr uint16_t kClassIn = 1;
// Class IN with the mDNS cache-flush bit set; PTR records use plain kClassIn.
constexpr uint16_t kCacheFlushIn = 0x8001;
constexpr uint16_t kResponseFlags = 0x8400;  // response, authoritative
constexpr size_t kMaxNameLength = 255;
constexpr int kMaxPointers = 16;
constexpr size_t kTypicalMessage = 512;  // an answer of a few records fits without growing

// Writes a DNS message, compressing every name against the names already written.
class DnsWriter {
  public:
    // The header is ID 0, then the flags, then the question, answer, authority and additional
    // counts.
    DnsWriter(uint16_t flags, uint16_t answers) {
        out_.reserve(kTypicalMessage);
        U16(0);
        U16(flags);
        U16(0);  // questions
        U16(answers);
        U16(0);
        U16(0);
    }
    void U8(uint8_t v) { out_.push_back(v); }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v >> 8));
        U8(static_cast<uint8_t>(v));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v >> 16));
        U16(static_cast<uint16_t>(v));
    }
    // Before each label, the rest of the name is looked up lower-cased; a hit ends the name with a
    // two-byte pointer and no zero byte. After the service name at offset 12, "_vexor._tcp.local"
    // is known at 22, so "vdb-ws-0002._vexor._tcp.local" becomes the label "vdb-ws-0002" followed
    // by pointer 0xC016.
    void Name(const std::string& dotted) {
        std::string rest = dotted;
        while (!rest.empty()) {
            std::string key = rest;
            for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (auto it = known_.find(key); it != known_.end()) {
                U16(static_cast<uint16_t>(0xC000 | it->second));
                return;
            }
            // Only offsets below 0x3FFF are remembered, which keeps each one within the 14 bits a
            // pointer carries.
            if (out_.size() < 0x3FFF) known_[key] = static_cast<uint16_t>(out_.size());
            const size_t dot = rest.find('.');
            const std::string label = rest.substr(0, dot);
            U8(static_cast<uint8_t>(label.size()));
            out_.insert(out_.end(), label.begin(), label.end());
            rest = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
        }
        U8(0);
    }
    // A record's head; returns where its RDLENGTH goes, filled by End.
    size_t Record(const std::string& owner, uint16_t type, uint16_t cls) {
        Name(owner);
        U16(type);
        U16(cls);
        U32(kTtl);
        // The returned offset lies just past this placeholder, so End writes the length into the
        // two bytes before it.
        U16(0);
        return out_.size();
    }
    void End(size_t data_at) {
        const size_t n = out_.size() - data_at;
        out_[data_at - 2] = static_cast<uint8_t>(n >> 8);
        out_[data_at - 1] = static_cast<uint8_t>(n);
    }
    Bytes Take() { return std::move(out_); }

  private:
    Bytes out_;
    std::map<std::string, uint16_t> known_;
};

// A name at `at`, pointers followed a bounded number of times; false when unreadable.
bool ReadName(const uint8_t* p, size_t n, size_t at, std::string* name, size_t* end) {
    name->clear();
    bool jumped = false;
    int pointers = 0;
    while (true) {
        if (at >= n) return false;
        const uint8_t len = p[at];
        // A pointer holds a 14-bit offset after its two top bits. `end` is fixed two bytes past
        // the first pointer, because the name's own bytes stop there; later jumps only move where
        // labels are read from. More than kMaxPointers jumps counts as a loop.
        if ((len & 0xC0) == 0xC0) {
            if (at + 1 >= n || ++pointers > kMaxPointers) return false;
            if (!jumped) *end = at + 2;
            jumped = true;
            at = static_cast<size_t>(((len & 0x3F) << 8) | p[at + 1]);
            continue;
        }
        if (len & 0xC0) return false;
        if (len == 0) {
            if (!jumped) *end = at + 1;
            return true;
        }
        if (at + 1 + len > n) return false;
        if (!name->empty()) name->push_back('.');
        for (size_t i = 0; i < len; ++i) {
            name->push_back(static_cast<char>(std::tolower(p[at + 1 + i])));
        }
        if (name->size() > kMaxNameLength) return false;
        at += 1 + len;
    }
}

uint16_t Read16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

void WriteDevice(DnsWriter& w, const std::string& service, const SearchDevice& d) {
    // Writes PTR from the service to the instance, SRV to the host on d.port, TXT with one
    // length-prefixed string per entry, then A.
    const std::string instance = d.instance + "._vexor._tcp.local";
    const std::string target = d.host + ".local";
    size_t at = w.Record(service, kTypePtr, kClassIn);
    w.Name(instance);
    w.End(at);
    at = w.Record(instance, kTypeSrv, kCacheFlushIn);
    w.U16(0);  // priority
    w.U16(0);  // weight
    w.U16(d.port);
    w.Name(target);
    w.End(at);
    at = w.Record(instance, kTypeTxt, kCacheFlushIn);
    for (const std::string& s : d.txt) {
        w.U8(static_cast<uint8_t>(s.size()));
        for (char c : s) w.U8(static_cast<uint8_t>(c));
    }
    w.End(at);
    at = w.Record(target, kTypeA, kCacheFlushIn);
    w.U32(d.address);
    w.End(at);
}

uint32_t Ip(int a, int b, int c, int d) {
    // Packs four octets with the first one highest: Ip(10, 213, 9, 1) is 0x0AD50901.
    return static_cast<uint32_t>((a << 24) | (b << 16) | (c << 8) | d);
}

}  // namespace

std::optional<SearchQuery> ParseSearchQuery(const uint8_t* p, size_t n) {
    if (n < 12) return std::nullopt;
    const uint16_t flags = Read16(p + 2);
    const uint16_t questions = Read16(p + 4);
    const uint16_t answers = Read16(p + 6);
    const uint16_t authority = Read16(p + 8);
    // The three record counts are summed in 32 bits below, so three large 16-bit counts cannot
    // wrap.
    const uint16_t additional = Read16(p + 10);
    // Responses (top flag bit set) and datagrams without questions are refused. Only the first
    // question's name and type are kept; later questions are skipped.
    if ((flags & 0x8000) || questions == 0) return std::nullopt;
    SearchQuery query;
    size_t at = 12;
    for (uint16_t i = 0; i < questions; ++i) {
        std::string name;
        if (!ReadName(p, n, at, &name, &at) || at + 4 > n) return std::nullopt;
        if (i == 0) {
            query.name = name;
            query.type = Read16(p + at);
        }
        at += 4;
    }
    // The response time rides in a TXT record of the additional section.
    for (uint32_t i = 0; i < uint32_t{answers} + authority + additional; ++i) {
        std::string owner;
        // An unreadable record ends the scan but keeps the question already parsed.
        if (!ReadName(p, n, at, &owner, &at) || at + 10 > n) break;
        const uint16_t type = Read16(p + at);
        const size_t length = Read16(p + at + 8);
        at += 10;
        if (at + length > n) break;
        if (type == kTypeTxt) {
            // Walks the TXT data as length-prefixed strings. A string that runs past RDLENGTH ends
            // this record's walk, a later "rdt=" overwrites an earlier one, and text that strtoul
            // cannot read gives 0.
            for (size_t s = at; s < at + length;) {
                const size_t len = p[s];
                if (s + 1 + len > at + length) break;
                const std::string text(reinterpret_cast<const char*>(p + s + 1), len);
                if (text.rfind("rdt=", 0) == 0) {
                    query.rdt_ms =
                        static_cast<uint32_t>(std::strtoul(text.c_str() + 4, nullptr, 10));
                }
                s += 1 + len;
            }
        }
        at += length;
    }
    return query;
}

Bytes DeviceAnswer(const std::string& service, const SearchDevice& device) {
    DnsWriter w(kResponseFlags, 4);
    WriteDevice(w, service, device);
    return w.Take();
}

Bytes AddressAnswer(const std::string& host, uint32_t address) {
    DnsWriter w(kResponseFlags, 3);
    size_t at = w.Record("decoy.local", kTypeA, kCacheFlushIn);
    w.U32(Ip(10, 213, 99, 99));
    w.End(at);
    at = w.Record(host, kTypeA, kCacheFlushIn);
    w.U32(address);
    w.End(at);
    at = w.Record(host, kTypeAaaa, kCacheFlushIn);
    w.U16(0xFE80);
    for (int i = 0; i < 6; ++i) w.U16(0);
    w.U16(1);
    w.End(at);
    return w.Take();
}

std::vector<Bytes> MalformedAnswers(const std::string& service) {
    std::vector<Bytes> out;
    Bytes cut =
        DeviceAnswer(service, {"vdb-bad-1", "bad1", 81, Ip(10, 213, 9, 66), {"path=/bad1"}});
    // Dropping three bytes cuts into the last record, the A record; one of its four address bytes
    // remains while its RDLENGTH still says 4.
    cut.resize(cut.size() - 3);
    out.push_back(cut);

    Bytes with_nul = DeviceAnswer(
        service, {"vdb-bad-2", "bad2", 82, Ip(10, 213, 9, 67), {"path=/bad2", "comment=a"}});
    const std::string marker = "comment=a";
    // Finds the first "comment=a" in the datagram and zeroes its seventh byte, the 't'; the TXT
    // string keeps its length.
    for (size_t i = 0; i + marker.size() <= with_nul.size(); ++i) {
        if (std::equal(marker.begin(), marker.end(), with_nul.begin() + static_cast<long>(i))) {
            with_nul[i + 6] = 0;  // "commen\0=a"
            break;
        }
    }
    out.push_back(with_nul);

    // An A record whose owner name points at itself.
    DnsWriter loop(kResponseFlags, 1);
    // The header is 12 bytes, so this owner name is a pointer to offset 12, which is the pointer
    // itself; reading it never reaches a label.
    loop.U16(0xC00C);
    loop.U16(kTypeA);
    loop.U16(kClassIn);
    loop.U32(kTtl);
    loop.U16(4);
    loop.U32(Ip(10, 213, 9, 68));
    out.push_back(loop.Take());
    return out;
}

std::vector<SearchDevice> FixedSearchDevices() {
    return {
        {"vdb-wss-0001",
         "sim1",
         443,
         Ip(10, 213, 9, 1),
         {"path=/ser1", "device=Gateway", "eui48=00:11:22:33:44:01", "comment=secure one"}},
        {"vdb-ws-0002",
         "sim2",
         80,
         Ip(10, 213, 9, 2),
         {"path=/ser2", "eui48=00:11:22:33:44:02", "comment=plain two"}},
        {"vdb-wss-0003",
         "sim3",
         8443,
         Ip(10, 213, 9, 3),
         {"rdt=600", "path=/ser3", "device=" + std::string(30, 'D'), "eui48=00:11:22:33:44:03",
          "comment=" + std::string(50, 'C')}},
    };
}

// For i = 999 this gives id "0999", host "gen0999", eui48 tail 03:e7 and address 10.214.3.250. The
// address octets i/250 and i%250+1 differ for every i below 64000.
std::vector<SearchDevice> GeneratedSearchDevices(int count) {
    std::vector<SearchDevice> out;
    for (int i = 0; i < count; ++i) {
        char id[16], eui[40];
        std::snprintf(id, sizeof id, "%04d", i);
        std::snprintf(eui, sizeof eui, "eui48=02:00:00:00:%02x:%02x", (i / 256) & 0xFF, i % 256);
        out.push_back({std::string("vdb-wss-") + id,
                       std::string("gen") + id,
                       443,
                       Ip(10, 214, i / 250, i % 250 + 1),
                       {std::string("path=/g") + id, eui}});
    }
    return out;
}

}  // namespace devsim
