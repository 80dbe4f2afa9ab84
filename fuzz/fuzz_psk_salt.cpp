// The server's identity hint is outside data: the salt built from it must stay within its
// stated bounds for any hint and either rule of user.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vexorlib/tls/psk_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The hint arrives as a NUL-terminated text of at most 256 bytes; take the input as one.
    std::string hint(reinterpret_cast<const char*>(data), size);
    hint = hint.c_str();
    for (const char* user : {vexor::kPskHexSaltUser, "op"}) {
        const auto salt = vexor::BuildPskSalt(user, hint.c_str());
        const size_t limit = std::string(user) == vexor::kPskHexSaltUser
                                 ? vexor::kPskHexSaltMax
                                 : std::string(user).size() + 1 + hint.size();
        if (salt.size() > limit) std::abort();
    }
    return 0;
}
