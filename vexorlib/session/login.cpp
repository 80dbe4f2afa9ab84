// The device login: a challenge from the device, answered with a digest of a key derived from
// the login password. Two digests are ready before the first answer: one salted with the login
// ID and the MCU ID as text, one salted with the raw MCU ID; the device may accept either.
#include <algorithm>
#include <cstdio>
#include <string>

#include "vexorlib/crypto/pbkdf2_sha1.h"
#include "vexorlib/crypto/secure_zero.h"
#include "vexorlib/crypto/sha1.h"
#include "vexorlib/session/wnd_main.h"

namespace vexor {
namespace {

// A device that asks for a login again after accepting one is not logged in to forever.
constexpr int kMaxLoginsPerConnection = 3;

void LoginDigest(const std::uint8_t challenge[kChallengeSize], const char* password,
                 const void* salt, int saltLength, std::uint8_t digest[kSha1DigestSize]) {
    std::uint8_t material[kChallengeSize + kDerivedKeySize];
    std::copy_n(challenge, kChallengeSize, material);
    DeriveKey32(password, salt, saltLength, material + kChallengeSize);
    Sha1Digest(material, sizeof material, digest);
    SecureZero(material, sizeof material);
}

}  // namespace

void CWndMain::SetLoginCredentials(std::string_view id, std::string_view password) {
    SecureZero(wssPassword_.bytes.data(), wssPassword_.bytes.size());
    wssUser_.Set(id);
    wssPassword_.Set(password);
}

void CWndMain::ClearSecrets() {
    SecureZero(device_.loginPassword.bytes.data(), device_.loginPassword.bytes.size());
    SecureZero(firstDigest_.data(), firstDigest_.size());
    SecureZero(secondDigest_.data(), secondDigest_.size());
}

bool CWndMain::Login() {
    if (device_.loginsMade >= kMaxLoginsPerConnection) {
        lastError_ = LIBERR_LOGIN;
        SendMessage(WM_TRANSPORT_STATUS, DEVSTAT_LOGIN_FAILED, 0);
        return false;
    }
    // Credentials: asked from the program on USB, given to ConnectWSS on secure WebSocket.
    if (connectType_ == CONNECT_USB && callbacks_.login) {
        char id[kCredentialTextSize] = {};
        char password[kCredentialTextSize] = {};
        callbacks_.login(id, password);
        id[kCredentialTextSize - 1] = 0;
        password[kCredentialTextSize - 1] = 0;
        device_.loginId.Set(id);
        device_.loginPassword.Set(password);
        SecureZero(password, sizeof password);
    } else if (connectType_ == CONNECT_WSS) {
        device_.loginId = wssUser_;
        device_.loginPassword = wssPassword_;
    }
    if (device_.loginId.empty() || device_.loginPassword.empty()) {
        lastError_ = LIBERR_LOGIN;
        SendMessage(WM_TRANSPORT_STATUS, DEVSTAT_NO_CREDENTIALS, 0);
        return false;
    }

    if (!TextRequest({5, 4, 1}, device_.loginId.view(), timeLimitMs_)) return false;

    // Salt one: "<id>@<40 lower-case hex digits of the MCU ID>"; salt two: the raw MCU ID.
    std::string textSalt = std::string(device_.loginId.view()) + '@';
    for (const std::uint8_t b : device_.mcuId) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        textSalt += hex;
    }
    LoginDigest(device_.challenge.data(), device_.loginPassword.c_str(), textSalt.c_str(), 0,
                firstDigest_.data());
    LoginDigest(device_.challenge.data(), device_.loginPassword.c_str(), device_.mcuId.data(),
                static_cast<int>(device_.mcuId.size()), secondDigest_.data());
    device_.loginReplyCount = 0;
    ++device_.loginsMade;
    return Request({5, 4, 2}, BuildCommandBinary(sequence_, {5, 4, 2}, firstDigest_));
}

void CWndMain::OnChallenge(const FrameView& reply) {
    const auto param = reply.Parameter(0);
    TakePendingText(reply.key());
    if (param && param->type == ValueType::Binary && param->value.size() >= kChallengeSize) {
        std::copy_n(param->value.begin(), kChallengeSize, device_.challenge.begin());
        return EndWait(0);
    }
    // Refused, or a challenge too short to answer.
    EndWait(LIBERR_CHALLENGE);
    SendMessage(WM_TRANSPORT_STATUS, DEVSTAT_LOGIN_FAILED, 0);
}

void CWndMain::OnLoginResponse(const FrameView& reply) {
    const auto param = reply.Parameter(0);
    const auto value = param ? param->AsInt32() : std::nullopt;
    if (!value) return;  // not an answer to the digest
    if (*value == 0) {
        loginRequired_ = false;
        return EndWait(0);
    }
    if (++device_.loginReplyCount == 1) {
        // The other salt; the wait goes on.
        if (Send(BuildCommandBinary(sequence_, {5, 4, 2}, secondDigest_)) > 0) return;
        EndWait(LIBERR_SEND);
        return;
    }
    EndWait(LIBERR_LOGIN);
    SendMessage(WM_TRANSPORT_STATUS, DEVSTAT_LOGIN_FAILED, 0);
}

}  // namespace vexor
