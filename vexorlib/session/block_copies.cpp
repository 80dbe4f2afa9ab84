// The session's copies of the credential and certificate blocks, and who is logged in.
#include <algorithm>
#include <cstring>

#include "vexorlib/session/wnd_main.h"

namespace vexor {
namespace {

bool Replace(BoundedBuffer& copy, bool& read, std::span<const std::uint8_t> block) {
    if (block.size() > copy.capacity()) return false;
    // The credential copy holds password digests and private keys: nothing old may linger.
    copy.SecureClear();
    read = copy.Write(0, block);
    return read;
}

}  // namespace

bool CWndMain::SetCredentialCopy(std::span<const std::uint8_t> block) {
    return Replace(credentialCopy_, credentialCopyRead_, block);
}

bool CWndMain::SetCertificateCopy(std::span<const std::uint8_t> block) {
    return Replace(certificateCopy_, certificateCopyRead_, block);
}

void CWndMain::ClearTransferData() {
    // A transfer waiting further out owns the buffer; nothing of ours went into it.
    if (transferMode_ != Transfer::None) return;
    transfer_.SecureClear();
    transferLength_ = 0;
    bytesSent_ = 0;
}

std::string CWndMain::loginUserName() const {
    const int index = device_.loggedInUser;
    if (index < 0 || index >= static_cast<int>(kUserCount)) return {};
    const auto& name = device_.users[static_cast<std::size_t>(index)].name;
    return std::string(name, strnlen(name, sizeof name));
}

void CWndMain::SetLoginUser(int index, std::string_view name) {
    if (index < 0 || index >= static_cast<int>(kUserCount)) {
        device_.loggedInUser = -1;
        return;
    }
    device_.loggedInUser = index;
    auto& entry = device_.users[static_cast<std::size_t>(index)].name;
    std::fill(std::begin(entry), std::end(entry), '\0');
    std::copy_n(name.begin(), std::min(name.size(), sizeof entry - 1), entry);
}

}  // namespace vexor
