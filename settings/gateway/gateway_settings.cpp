/*
 * Turns the gateway tree's values into the stored settings. ParseAllowAddress converts each "Allow
 * IP4" text to four bytes. StoreGatewayValues first writes the SSH switch and port, then checks
 * the user, password and every address. Only when all pass does it replace the SSH login and write
 * the ACL bit and the ports' access-control entries. Each refusal returns a string id and the row
 * to select.
 */
#include "settings/gateway/gateway_settings.h"

#include <QStringList>
#include <algorithm>
#include <cstring>

#include "shared/controls/text_convert.h"
#include "vexorlib.h"

namespace mxbeacon {

namespace {

constexpr int kStringInvalidValue = 127;
constexpr int kStringMismatch = 128;
constexpr int kStringPasswordShort = 156;
constexpr int kStringIdTooLong = 232;
constexpr int kStringPasswordTooLong = 233;
// The buffers are one byte larger than these limits and zero-filled, so the converted text always
// ends in a terminator.
constexpr qsizetype kUserBytes = 27;  // of the 28-byte field, which keeps its terminator
constexpr qsizetype kPasswordBytes = 64;
constexpr qsizetype kMinPasswordChars = 8;

}  // namespace

int ClampTcpPort(int value) {
    return std::clamp(value, 0, 65535);
}

bool ParseAllowAddress(const QString& text, std::uint8_t out[4]) {
    std::memset(out, 0, 4);
    if (text.isEmpty()) return true;
    const QStringList fields = text.split(QLatin1Char('.'));
    // Only the first four fields are checked, so "1.2.3.4.x" is accepted as 1.2.3.4.
    for (int k = 0; k < std::min<int>(4, static_cast<int>(fields.size())); ++k) {
        const QString& field = fields[k];
        if (field.isEmpty() || field.size() > 3) return false;
        int value = 0;
        for (QChar c : field) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
            value = value * 10 + (c.unicode() - '0');
        }
        if (value > 255) return false;
        out[k] = static_cast<std::uint8_t>(value);
    }
    return true;
}

GatewayStoreResult StoreGatewayValues(const GatewayTreeValues& values, std::uint32_t& flags,
                                      GatewaySSHLogin& ssh, TTYPortRecord* ports, int portCount,
                                      const std::uint8_t mcuId[20]) {
    // The switch and the port are stored whether or not the rest is accepted.
    if (values.sshOn) {
        flags |= kGatewaySshBit;
        ssh.sshPort = static_cast<std::uint16_t>(ClampTcpPort(values.sshPort));
    } else {
        flags &= ~kGatewaySshBit;
    }

    char user[kUserBytes + 1] = {};
    char password[kPasswordBytes + 1] = {};
    if (values.sshOn) {
        if (values.user.toUtf8().size() > kUserBytes) return {kStringIdTooLong, kGatewayRowUser};
        StringToAnsi(values.user, user, kUserBytes);
        const bool userChanged = std::strncmp(user, ssh.sshUser, sizeof ssh.sshUser) != 0;
        // Characters are counted as code points, so the 8-character minimum does not depend on how
        // many UTF-8 bytes they take.
        const qsizetype chars = values.password.toUcs4().size();
        // An empty password is allowed only while the user name is unchanged. The old digest is
        // then kept (see below).
        if ((userChanged && chars == 0) || (chars > 0 && chars < kMinPasswordChars)) {
            return {kStringPasswordShort, kGatewayRowPassword};
        }
        if (values.password != values.retype) return {kStringMismatch, kGatewayRowPassword};
        if (values.password.toUtf8().size() > kPasswordBytes) {
            return {kStringPasswordTooLong, kGatewayRowPassword};
        }
        StringToAnsi(values.password, password, kPasswordBytes);
    }

    // All four addresses are parsed before the login or the ports change, so an invalid address
    // refuses the whole store and wipes the converted password.
    std::uint8_t addresses[kGatewayAllowRows][4];
    for (int j = 0; j < kGatewayAllowRows; ++j) {
        if (!ParseAllowAddress(values.allow[j], addresses[j])) {
            std::memset(password, 0, sizeof password);
            return {kStringInvalidValue, kGatewayRowAllow0 + j};
        }
    }

    if (values.sshOn) {
        std::memset(ssh.sshUser, 0, sizeof ssh.sshUser);
        std::memcpy(ssh.sshUser, user, sizeof user);
        // The digest is replaced only when a new password was given.
        if (password[0] != '\0') SetSSHPassword(ssh.sshDigest, ssh.sshUser, password, mcuId);
        std::memset(password, 0, sizeof password);
    }

    flags = values.aclOn ? flags | kGatewayAclBit : flags & ~kGatewayAclBit;
    for (int j = 0; ports != nullptr && j < std::min(kGatewayAllowRows, portCount); ++j) {
        std::memcpy(ports[j].aclAddress, addresses[j], 4);
        const bool set =
            std::any_of(addresses[j], addresses[j] + 4, [](std::uint8_t b) { return b != 0; });
        ports[j].aclFlag = set ? 32 : 0;
    }
    return {};
}

}  // namespace mxbeacon
