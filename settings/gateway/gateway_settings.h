#pragma once
// What the serial gateway's fixed settings tree stores: the SSH switch, port, user and password
// (as a digest) and the access-control list with its four addresses. The tree's texts are checked
// here before anything of the SSH login is replaced, so a refusal leaves the login as it was.

#include <QString>
#include <cstdint>

#include "shared/gateway/gateway_blocks.h"

namespace mxbeacon {

// Flag word bits of the decoded settings record.
inline constexpr std::uint32_t kGatewaySshBit = 1u << 14;
inline constexpr std::uint32_t kGatewayAclBit = 1u << 15;
inline constexpr int kGatewayAllowRows = 4;

// The tree's values as the user left them.
struct GatewayTreeValues {
    bool sshOn = false;
    int sshPort = 0;  // as the row holds it
    QString user, password, retype;
    bool aclOn = false;
    QString allow[kGatewayAllowRows];
};

// The rows a refusal points at.
enum GatewayRow : int {
    kGatewayRowNone = -1,
    kGatewayRowUser = 0,
    kGatewayRowPassword = 1,
    kGatewayRowAllow0 = 2,  // to kGatewayRowAllow0 + 3
    kGatewayRowTcpPort = 6,
    kGatewayRowRetype = 7,
};

// 0 and kGatewayRowNone when stored, else the string to show and the row to select.
struct GatewayStoreResult {
    int messageId = 0;
    int row = kGatewayRowNone;
};

// The TCP port row's number in 16 bits: below 0 gives 0, above 65535 gives 65535.
int ClampTcpPort(int value);

// An "Allow IP4" text as four bytes, first octet first: an empty text is 0.0.0.0, missing fields
// are 0 and fields after the fourth are ignored; false for a field that is empty, not a decimal
// number or above 255.
bool ParseAllowAddress(const QString& text, std::uint8_t out[4]);

// Stores the values into the flag word, the SSH login and the access-control entries of ports 0
// to 3 (`ports`, `portCount` entries; none when null). The new SSH password's digest is salted
// with the user name and the device's MCU ID. Refusals: 156 (a changed user without a password, or
// one shorter than 8 characters), 128 (password and retype differ), 232 (a user name over 27
// bytes), 233 (a password over 64 bytes), 127 (an address that is no address).
GatewayStoreResult StoreGatewayValues(const GatewayTreeValues& values, std::uint32_t& flags,
                                      GatewaySSHLogin& ssh, TTYPortRecord* ports, int portCount,
                                      const std::uint8_t mcuId[20]);

}  // namespace mxbeacon
