/*
 * Builds the search's query datagrams through QueryWriter, which refuses any byte past
 * kQueryCapacity and records the overflow, so each builder returns false instead of a cut-off
 * query. The service query holds a header, the question name with type ANY and a class chosen by
 * mode, and one TXT record that points back at the question name. IsLocalName keeps names to
 * labels that Name can encode.
 */
#include "vexorlib/search/search_query.h"

#include <cstdio>

#include "vexorlib.h"
#include "vexorlib/search/dns_name.h"

namespace vexor {

namespace {

constexpr std::uint16_t kUnicastResponseBit = 0x8000;
constexpr std::uint32_t kAdditionalTtl = 120;
constexpr std::size_t kMaxLabel = 63;

// Appends bytes without ever passing the buffer's capacity; remembers an overflow.
class QueryWriter {
  public:
    // The length is reset so a buffer can be reused for a new query.
    explicit QueryWriter(QueryBuffer& out) : out_(out) { out_.length = 0; }

    void Byte(std::uint8_t value) {
        if (out_.length >= kQueryCapacity) {
            overflow_ = true;
            return;
        }
        out_.bytes[out_.length++] = value;
    }
    void U16(std::uint16_t value) {
        Byte(static_cast<std::uint8_t>(value >> 8));
        Byte(static_cast<std::uint8_t>(value));
    }
    void U32(std::uint32_t value) {
        U16(static_cast<std::uint16_t>(value >> 16));
        U16(static_cast<std::uint16_t>(value));
    }
    void Text(std::string_view text) {
        for (const char c : text) Byte(static_cast<std::uint8_t>(c));
    }
    void CharacterString(std::string_view text) {
        // The length is one byte; the names written here have labels of at most 63 bytes after
        // IsLocalName.
        Byte(static_cast<std::uint8_t>(text.size()));
        Text(text);
    }
    void Name(std::string_view name) {
        std::size_t start = 0;
        // `<=` also writes the label after the last dot; e.g. "a.local" writes "a", then "local",
        // then start becomes 8 and the loop ends before the terminator.
        while (start <= name.size()) {
            const std::size_t dot = name.find('.', start);
            const std::size_t end = dot == std::string_view::npos ? name.size() : dot;
            CharacterString(name.substr(start, end - start));
            start = end + 1;
        }
        Byte(0);
    }
    void Header(std::uint16_t additionalCount) {
        U16(0);  // ID
        U16(0);  // flags: a standard query
        U16(1);  // one question
        U16(0);
        U16(0);
        U16(additionalCount);
    }
    bool ok() const { return !overflow_; }

  private:
    QueryBuffer& out_;
    bool overflow_ = false;
};

std::uint16_t QuestionClass(int mode) {
    // The top bit of the question class asks responders to answer by unicast, only for
    // SEARCH_UNICAST.
    return mode == SEARCH_UNICAST ? (kClassIn | kUnicastResponseBit) : kClassIn;
}

bool LabelsValid(std::string_view name) {
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t dot = name.find('.', start);
        const std::size_t end = dot == std::string_view::npos ? name.size() : dot;
        const std::size_t length = end - start;
        // Catches "a..local" and a trailing dot as in "x.local.", whose last label is empty.
        if (length == 0 || length > kMaxLabel) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

std::string ServiceQueryName(std::string_view subtype) {
    std::string name;
    if (!subtype.empty()) {
        name.assign(subtype);
        name += '.';
    }
    name += "_vexor._tcp.local";
    return name;
}

bool IsLocalName(std::string_view name) {
    constexpr std::string_view kLocal = ".local";
    // A size of 6 or less rejects ".local" itself and anything shorter.
    if (name.size() <= 6 || name.front() == '.') return false;
    const std::size_t lastDot = name.rfind('.');
    if (lastDot == std::string_view::npos) return false;
    const std::string_view tail = name.substr(lastDot);
    if (tail.size() != kLocal.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kLocal[i]) return false;
    }
    // An empty or over-long label would turn into a terminator or a compression pointer.
    return LabelsValid(name);
}

bool BuildServiceQuery(std::string_view name, int mode, int responseMs, QueryBuffer& out) {
    char rdt[24];
    // 24 bytes hold any int, e.g. "rdt=-2147483648" is 15 characters.
    std::snprintf(rdt, sizeof rdt, "rdt=%d", responseMs);
    const std::string_view rdtText(rdt);
    constexpr std::string_view kRdm = "rdm=0";

    QueryWriter w(out);
    w.Header(1);
    w.Name(name);
    w.U16(kTypeAny);
    w.U16(QuestionClass(mode));
    // The additional TXT record is owned by the question name.
    w.Byte(0xC0);
    w.Byte(0x0C);
    w.U16(kTypeTxt);
    w.U16(kClassIn);
    w.U32(kAdditionalTtl);
    // Each string adds its length byte and text; e.g. responseMs 500 gives 1 + 7 + 1 + 5 = 14.
    w.U16(static_cast<std::uint16_t>(1 + rdtText.size() + 1 + kRdm.size()));
    w.CharacterString(rdtText);
    w.CharacterString(kRdm);
    return w.ok();
}

bool BuildAddressQuery(std::string_view name, int mode, QueryBuffer& out) {
    QueryWriter w(out);
    w.Header(0);
    w.Name(name);
    w.U16(kTypeA);
    w.U16(QuestionClass(mode));
    return w.ok();
}

}  // namespace vexor
