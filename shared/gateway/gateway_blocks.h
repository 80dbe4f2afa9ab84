#pragma once
// The serial gateways' own settings in the device settings block: a serial-port table, four
// access-control addresses and the SSH login, read straight from their items into program-wide
// tables after each connect and import, and written back before Save sends the block.
//
// The walk over the block is this program's own (a gateway item is a plain setting item:
// type, sub, 16-bit length, value, two count bytes, CRC-16). It never leaves the buffer it is
// given, whatever the block's header claims. User-interface thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#pragma pack(push, 1)
// One serial port of the gateway, as the General page and the port dialog edit it.
struct TTYPortRecord {
    std::uint32_t baud;
    // Bits 5-7 parity (0 none, 1 even, 2 odd, 3 mark, 4 space); bits 2-4 data bits (2 = 7,
    // 3 = 8); bits 0-1 stop bits (0 = 1, 1 = 1.5, 2 = 2).
    std::uint8_t lineFormat;
    std::uint8_t flow;            // bits 5-7: 0 none, 1 RTS/CTS
    std::uint8_t lineCarried[2];  // the device's, carried unchanged
    std::uint8_t options;         // bit 0 Telnet, bit 1 login message
    std::uint8_t optionsCarried;
    std::uint16_t tcpPort;
    std::uint16_t portCarried;
    std::uint16_t timeoutMinutes;
    char description[30];
    // Entries 0-3 only: an access-control address (first octet first) and its flag, 32 when
    // the address is set, 0 when it is empty.
    std::uint8_t aclFlag;
    std::uint8_t aclAddress[4];
};

// The gateway's SSH login: the port, the user and the device's password digest (replaced when
// a new SSH password is stored).
struct GatewaySSHLogin {
    std::uint16_t sshPort;
    char sshUser[28];
    std::uint8_t sshDigest[32];
};
#pragma pack(pop)

static_assert(sizeof(TTYPortRecord) == 51);
static_assert(sizeof(GatewaySSHLogin) == 62);

// IsGatewayModel of the product name after every connect; an import does not change it.
extern int GatewayDeviceFlag;
// GetGatewayPortCount of the block after every connect and import: 16, 32 or 0.
extern int GatewayPortCount;
// GatewayPortCount entries, rebuilt by LoadGatewayPorts; null when the count is 0.
extern std::unique_ptr<TTYPortRecord[]> GatewayPortTable;
// Read by LoadGatewayPorts, written back by StoreGatewayPorts.
extern GatewaySSHLogin GatewaySSHRecord;
static_assert(sizeof(GatewaySSHRecord) == 62);

// CRC-16 of the settings block: polynomial 0x1021, initial value 0x1D0F, most significant bit
// first, no final XOR.
std::uint16_t GatewayCrc16(const std::uint8_t* bytes, std::size_t length);

// 1 for "MGX-7016" and "MGX-7032" exactly, else 0 (also for null).
int IsGatewayModel(const char* productName);

// 16 or 32 by the block's product item, 0 for any other model or when the walk stops first.
int GetGatewayPortCount(std::span<const std::uint8_t> block);

// Rebuilds GatewayPortTable (GatewayPortCount entries) and GatewaySSHRecord from the block.
// The SSH record is cleared first, so nothing of another device stays in it.
void LoadGatewayPorts(std::span<const std::uint8_t> block);

// Writes the tables back into their items and refreshes those items' CRCs. Item lengths, the
// block's length and its header stay as they are. Nothing without a table.
void StoreGatewayPorts(std::span<std::uint8_t> block);

// Zeroes GatewaySSHRecord: at start and at every load of a device's settings, gateway or not.
void ClearGatewaySSHRecord();

// Frees the table (count 0), as the main dialog does when it closes.
void FreeGatewayPorts();
