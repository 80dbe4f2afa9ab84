// The command line of vexor-devsim.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tests/devsim/faults.h"
#include "tests/devsim/search_responder.h"
#include "tests/devsim/serial_line.h"
#include "tests/devsim/ws_server.h"

namespace devsim {

struct AreaFile {
    uint8_t sub = 0;
    uint8_t sub2 = 0;
    std::string path;
};

// The USB side: where the port appears, how it comes back after a restart, what becomes of an
// image that the bootloader took.
struct SerialOptions {
    std::string link;  // a symbolic link kept pointing at the current terminal
    bool start_in_bootloader = false;
    uint32_t return_delay_ms = 300;
    uint32_t return_busy_ms = 0;  // the port comes back held by another user this long
    std::string image_out;
    SerialFaults faults;
};

// Who the device is and what it asks of a host.
struct DeviceSwitches {
    std::string product;  // empty: none
    std::optional<std::array<uint8_t, 6>> mac;
    std::string settingsFile;                                   // "key=value" lines
    std::vector<std::pair<std::string, std::string>> settings;  // applied after the file
    // Set: identify answers "login required" on every new link until the host logs in.
    std::optional<std::pair<std::string, std::string>> login;
    // The consoles (named by the vdb_console0_dev and vdb_console1_dev settings) echo what is
    // written to them, each CR a line end, followed by the prompt "> ".
    bool consoleEcho = false;
    // The user word of the logged-in user (the only entry of the user table); its top bit
    // locks the host's search options.
    uint32_t loginWord = 0;
    // The WLAN scan: access points (channel, the result line the device sends for it), more
    // from a file of --ap values one a line, the "still scanning" answers to the state polls
    // before "finished", and the mode text (empty: a device without WLAN).
    std::vector<std::pair<int, std::string>> accessPoints;
    std::string accessPointsFile;
    std::optional<int> scanPolls;
    std::optional<std::string> wlanMode;
};

// "CH,SIGNAL,FLAGS,SSID" (channel 1 to 14, signed signal, flags in hexadecimal, the SSID as text
// or as "hex:" and its bytes) as the channel and the scan result line the device sends.
std::optional<std::pair<int, std::string>> ParseAccessPoint(const std::string& text);

struct Options {
    bool help = false;
    DeviceSwitches device;
    std::string envsOut;      // where a kept settings-block write is saved
    bool refuseEnvs = false;  // every settings-block write is refused
    // Where kept credential and certificate blocks and taken pre-shared-key records are saved
    // (creds.bin, certs.bin, psk.bin); empty: not saved.
    std::string secretsOut;
    bool refuseSecrets = false;  // every credential and certificate write is refused
    std::vector<AreaFile> areas;
    Faults faults;
    SerialOptions serial;
    std::string pkgwareInfo;                // the device's own package information text
    std::optional<std::string> dfuVersion;  // the network device's DFU version
    std::string packageOut;                 // where a package written to area 4/1/0 is saved
    // The package-area open (5/5/1) is refused, so no package write can start.
    bool refusePackageOpen = false;
    // Set: serve WebSocket on 127.0.0.1 instead of the pseudo-terminal.
    enum class Serve { kPty, kWs, kWss } serve = Serve::kPty;
    WsServerConfig network;
    // Set: answer the LAN service search instead.
    bool search = false;
    // Set (with --serve): also answer the search as this device, at the bound address and port.
    bool announce = false;
    std::string comment;  // the announced device's comment
    ResponderOptions responder;

    // For the program's tool windows.
    size_t consoleReplySize = 0;  // set: the consoles answer each write with this many bytes
    std::string statusFile;       // status texts and the SSID ("KEY=VALUE" lines)
    std::string textFile;         // "output TEXT" and "log TEXT" lines sent on SIGUSR2
    uint32_t restartDelayMs = 0;  // a restarted network device serves again after this long
    std::string dfuOut;           // where a DFU update saves qkfs.bin and firm.bin
};

// Area files larger than this are refused; the library takes no bigger transfer either.
inline constexpr uint64_t kMaxAreaFileSize = 16u << 20;

// Options, or the text of what is wrong with the arguments (argv[0] excluded).
std::variant<Options, std::string> ParseCommandLine(const std::vector<std::string>& args);

std::string HelpText();

}  // namespace devsim
