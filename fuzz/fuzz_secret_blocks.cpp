// Arbitrary bytes as a credential or certificate block, and as a certificate's DER: the store-item
// walks must stay inside the block and the certificate text inside the caller's buffer.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vexorlib/blocks/settings_block.h"
#include "vexorlib/blocks/store_items.h"
#include "vexorlib/certs/cert_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The certificate text, appended behind a little held text in an exactly sized buffer.
    std::vector<char> text(vexor::kCertTextCapacity, 0);
    std::memcpy(text.data(), "held", 4);
    vexor::CertToText(data, size, text.data(), text.size());
    if (strnlen(text.data(), text.size()) >= text.size()) std::abort();
    char name[vexor::kCommonNameCapacity];
    std::memset(name, 0, sizeof name);
    vexor::CertCommonName(data, size, name);
    if (name[sizeof name - 1] != 0) std::abort();

    if (size > vexor::kBlockBufferSize) return 0;
    const size_t length = size > vexor::kMaxBlockLength ? vexor::kMaxBlockLength : size;
    std::vector<uint8_t> value(vexor::kBlockBufferSize);
    for (const char* magic : {vexor::kCredentialMagic, vexor::kCertificateMagic}) {
        std::vector<uint8_t> block(vexor::kBlockBufferSize, 0);
        std::memcpy(block.data(), data, size);
        if (size >= 4) std::memcpy(block.data(), magic, 4);  // get past the magic check
        for (uint8_t sub : {uint8_t{2}, uint8_t{0x20}, uint8_t{64}}) {
            const size_t n =
                vexor::FindStoreItem(magic, block.data(), length, sub, value.data(), value.size());
            if (n > length) std::abort();
            if (n > 0) vexor::CertText(value.data(), n);
        }
        const size_t removed = vexor::RemoveStoreItem(magic, block.data(), length, 11, 2);
        if (removed > length) std::abort();
        const uint8_t key[32] = {};
        const size_t added = vexor::AddStoreItem(magic, 0x20, removed > 0 ? removed : length,
                                                 block.data(), key, sizeof key);
        if (added > vexor::kMaxBlockLength) std::abort();
    }
    return 0;
}
