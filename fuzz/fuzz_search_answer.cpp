// The search answer parsers on arbitrary datagrams.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "vexorlib.h"
#include "vexorlib/search/answer_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > vexor::kAnswerCapacity) return 0;
    // The datagram ends exactly where its allocation ends, so any read past it is caught.
    std::unique_ptr<std::uint8_t[]> flush(new std::uint8_t[size == 0 ? 1 : size]);
    std::uint8_t* datagram = flush.get() + (size == 0 ? 1 : 0);
    if (size != 0) std::memcpy(datagram, data, size);

    auto record = std::make_unique<_NETWORK>();
    if (vexor::ParseServiceAnswer(datagram, size, 3, *record)) {
        // Every text must end inside its own field.
        const auto ends = [](const char* field, std::size_t width) {
            return std::memchr(field, 0, width) != nullptr;
        };
        if (!ends(record->ip, sizeof record->ip) || !ends(record->path, sizeof record->path) ||
            !ends(record->device, sizeof record->device) ||
            !ends(record->eui, sizeof record->eui) || !ends(record->host, sizeof record->host) ||
            !ends(record->instance, sizeof record->instance) ||
            !ends(record->comment, sizeof record->comment)) {
            __builtin_trap();
        }
    }
    vexor::ParseAddressAnswer(datagram, size, "dev1.local", *record);
    return 0;
}
