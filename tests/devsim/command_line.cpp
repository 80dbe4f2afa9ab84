/*
 * Turns the simulator's argument list into an Options value or an error message, and holds the
 * usage text. ParseCommandLine reads the arguments once, left to right. Bare switches set flags.
 * Every other "--name" takes the next argument as its value and checks it through one of the local
 * parsers: ranged numbers, area keys, MAC, MCU ID, KEY=VALUE pairs and access points. Each parser
 * returns nullopt on malformed input. The first bad argument ends parsing with a message that
 * names it. Rules that tie options together are checked only after the whole list is read.
 */
#include "tests/devsim/command_line.h"

#include <arpa/inet.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <limits>
#include <optional>

namespace devsim {
namespace {

// Parses all of text as a number between min and max, both inclusive. Empty text, leading spaces,
// a '+' sign or trailing characters such as "12ms" give nullopt. Signed types accept a leading '-'
// ("-40"), unsigned ones do not. A value that does not fit in T is also refused.
template <typename T>
std::optional<T> ParseNumber(const std::string& text, T min, T max, int base = 10) {
    T value{};
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // Numbers may also be given in hexadecimal, as in 0x28.
    if (base == 10 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // Example: "0x28" with base 10 becomes "28" in base 16, which is 40. "0x" alone is too
        // short to strip, parses as 0 with "x" left over, and fails. Callers that ask for base 16
        // get no prefix handling, so "0x" is refused there.
        begin += 2;
        base = 16;
    }
    auto [ptr, ec] = std::from_chars(begin, end, value, base);
    // ptr != end refuses trailing text. from_chars reports an out-of-range value through ec, so
    // overflow also ends here.
    if (ec != std::errc{} || ptr != end || value < min || value > max) return std::nullopt;
    return value;
}

// "3/sub/sub2=path", each number 0 to 15.
std::optional<AreaFile> ParseArea(const std::string& text) {
    // Example: "3/2/1=envs.bin" gives eq 5, s1 1 and s2 3, so sub 2, sub2 1 and path "envs.bin".
    // The path is everything after the first '=', so it may itself contain '='. An empty path is
    // refused.
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq + 1 == text.size()) return std::nullopt;
    const std::string key = text.substr(0, eq);
    const auto s1 = key.find('/');
    // When s1 is npos, the search starts at npos and finds nothing, so the next line refuses the
    // text. Starting at s1 + 1 would wrap around to 0.
    const auto s2 = key.find('/', s1 == std::string::npos ? s1 : s1 + 1);
    if (s1 == std::string::npos || s2 == std::string::npos) return std::nullopt;
    // The group has to be exactly 3 and is not stored. A third '/' in the key leaves text such as
    // "1/0" for sub2, which fails.
    auto group = ParseNumber<int>(key.substr(0, s1), 3, 3);
    auto sub = ParseNumber<int>(key.substr(s1 + 1, s2 - s1 - 1), 0, 15);
    auto sub2 = ParseNumber<int>(key.substr(s2 + 1), 0, 15);
    if (!group || !sub || !sub2) return std::nullopt;
    return AreaFile{static_cast<uint8_t>(*sub), static_cast<uint8_t>(*sub2), text.substr(eq + 1)};
}

// The longest identity hint TLS carries.
constexpr size_t kMaxHint = 256;

// Exactly 40 characters, read as 20 two-digit hex pairs in either case. A prefix or separator
// makes a pair fail.
std::optional<std::array<uint8_t, 20>> ParseMcuId(const std::string& text) {
    std::array<uint8_t, 20> id{};
    if (text.size() != 2 * id.size()) return std::nullopt;
    for (size_t i = 0; i < id.size(); ++i) {
        auto v = ParseNumber<unsigned>(text.substr(2 * i, 2), 0, 255, 16);
        if (!v) return std::nullopt;
        id[i] = static_cast<uint8_t>(*v);
    }
    return id;
}

// "00:11:22:aa:bb:cc", with '-' or nothing between the bytes.
std::optional<std::array<uint8_t, 6>> ParseMac(const std::string& text) {
    // Separators are dropped only in the 17-character form, at positions 2, 5, 8, 11 and 14. ':'
    // and '-' may be mixed there. "00-11-22-aa-bb-cc" becomes "001122aabbcc". Any other separator
    // stays in hex and makes its pair fail.
    std::string hex;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool separator = text[i] == ':' || text[i] == '-';
        if (separator && i % 3 == 2 && text.size() == 17) continue;
        hex.push_back(text[i]);
    }
    std::array<uint8_t, 6> mac{};
    // Whatever the input form, exactly 12 hex digits must remain.
    if (hex.size() != 2 * mac.size()) return std::nullopt;
    for (size_t i = 0; i < mac.size(); ++i) {
        auto v = ParseNumber<unsigned>(hex.substr(2 * i, 2), 0, 255, 16);
        if (!v) return std::nullopt;
        mac[i] = static_cast<uint8_t>(*v);
    }
    return mac;
}

// "NAME=VALUE" with a name of 1 to 64 bytes and a value of at most 255.
std::optional<std::pair<std::string, std::string>> ParsePair(const std::string& text) {
    // eq == npos is tested before the subtraction, so the value length text.size() - eq - 1 is
    // only computed when '=' exists. eq > 64 limits the name to 64 bytes. The value may be empty
    // and may contain further '=' characters.
    const auto eq = text.find('=');
    if (eq == 0 || eq == std::string::npos || eq > 64 || text.size() - eq - 1 > 255) {
        return std::nullopt;
    }
    return std::pair{text.substr(0, eq), text.substr(eq + 1)};
}

// An empty text passes this test, so callers have to check for emptiness themselves.
bool IsHexDigits(const std::string& text) {
    return text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

}  // namespace

// "CH,SIGNAL,FLAGS,SSID" is split at its first three commas only, so the SSID may contain commas.
// Example: "6,-40,3,home net" gives {6, "6 -40 3 686f6d65206e6574"}, with the text SSID written as
// lower-case hex of its bytes.
std::optional<std::pair<int, std::string>> ParseAccessPoint(const std::string& text) {
    const auto c1 = text.find(',');
    if (c1 == std::string::npos) return std::nullopt;
    const auto c2 = text.find(',', c1 + 1);
    if (c2 == std::string::npos) return std::nullopt;
    const auto c3 = text.find(',', c2 + 1);
    if (c3 == std::string::npos) return std::nullopt;
    const auto channel = ParseNumber<int>(text.substr(0, c1), 1, 14);
    const auto signal = ParseNumber<int>(text.substr(c1 + 1, c2 - c1 - 1), -1000, 1000);
    // FLAGS is read in base 16 without a prefix, so "1F" is 31 and is printed back as "1f". "0x3"
    // is refused.
    const auto flags = ParseNumber<unsigned>(text.substr(c2 + 1, c3 - c2 - 1), 0, 0xFF, 16);
    if (!channel || !signal || !flags) return std::nullopt;
    const std::string ssid = text.substr(c3 + 1);
    std::string hex;
    // With "hex:", the digits are kept as typed, case included, and must be a non-empty even
    // count, so "hex:00" is one zero byte. An empty text SSID is refused too, so every SSID has at
    // least one byte.
    if (ssid.rfind("hex:", 0) == 0) {
        hex = ssid.substr(4);
        if (hex.empty() || hex.size() % 2 != 0 || !IsHexDigits(hex)) return std::nullopt;
    } else {
        static const char kDigits[] = "0123456789abcdef";
        for (unsigned char ch : ssid) {
            hex += kDigits[ch >> 4];
            hex += kDigits[ch & 15];
        }
        if (hex.empty()) return std::nullopt;
    }
    // The longest head is a 2-digit channel, "-1000" and 2 hex digits, plus spaces, far below 48
    // bytes.
    char head[48];
    std::snprintf(head, sizeof head, "%d %d %x ", *channel, *signal, *flags);
    return std::pair<int, std::string>{*channel, head + hex};
}

// Single-valued options take the last value given, while areas, settings, access points and listen
// addresses accumulate. The first failure returns its message, and the options parsed so far are
// discarded.
std::variant<Options, std::string> ParseCommandLine(const std::vector<std::string>& args) {
    Options options;
    // Tracks whether any --user has been seen, so that only the first one clears the users Options
    // starts with.
    bool users_given = false;
    constexpr uint32_t kMaxU32 = std::numeric_limits<uint32_t>::max();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The switches are matched before the "--" prefix check below, so "-h" is accepted
        // although it has a single dash.
        if (arg == "-h" || arg == "--help") {
            options.help = true;
            continue;
        }
        if (arg == "--error-final") {
            options.faults.error_on_final = true;
            continue;
        }
        if (arg == "--bootloader") {
            options.serial.start_in_bootloader = true;
            continue;
        }
        if (arg == "--split-ready") {
            options.serial.faults.split_ready_line = true;
            continue;
        }
        if (arg == "--refuse-secrets") {
            options.refuseSecrets = true;
            continue;
        }
        if (arg == "--console-echo") {
            options.device.consoleEcho = true;
            continue;
        }
        if (arg == "--refuse-envs") {
            options.refuseEnvs = true;
            continue;
        }
        if (arg == "--refuse-package-open") {
            options.refusePackageOpen = true;
            continue;
        }
        if (arg == "--refuse-upgrade" || arg == "--ws-coalesce" || arg == "--ping-inside" ||
            arg == "--no-hint") {
            WsFaults& ws = options.network.faults;
            if (arg == "--refuse-upgrade") ws.refuse_upgrade = true;
            if (arg == "--ws-coalesce") ws.coalesce = true;
            if (arg == "--ping-inside") ws.ping_inside_messages = true;
            // Sets an empty hint, which --hint itself refuses. Whichever of --no-hint and --hint
            // comes later wins.
            if (arg == "--no-hint") options.network.psk.hint = std::string();
            continue;
        }
        if (arg == "--announce") {
            options.announce = true;
            continue;
        }
        if (arg == "--search" || arg == "--spread" || arg == "--malformed" ||
            arg == "--answer-twice") {
            if (arg == "--search") options.search = true;
            if (arg == "--spread") options.responder.spread = true;
            if (arg == "--malformed") options.responder.faults = true;
            if (arg == "--answer-twice") options.responder.duplicate = true;
            continue;
        }
        // Any argument that is not a switch must start with "--". A stray word such as "foo" ends
        // parsing.
        if (arg.rfind("--", 0) != 0) return "unexpected argument '" + arg + "'";
        // The value is taken whatever it looks like, even "--bind". An unrecognised option also
        // consumes its value before being reported, and one given last is reported as needing a
        // value.
        if (i + 1 == args.size()) return "option " + arg + " needs a value";
        const std::string& value = args[++i];
        // Captures value and arg by reference, so each message names the exact text and option.
        // Callers append the expected form where one helps.
        auto bad = [&] { return "bad value '" + value + "' for " + arg; };
        if (arg == "--area") {
            auto area = ParseArea(value);
            if (!area) return bad() + " (expected 3/SUB/SUB2=FILE, SUB and SUB2 0 to 15)";
            options.areas.push_back(*area);
        } else if (arg == "--product") {
            if (value.empty() || value.size() > 31) return bad() + " (1 to 31 bytes)";
            options.device.product = value;
        } else if (arg == "--mac") {
            auto mac = ParseMac(value);
            if (!mac) return bad() + " (expected six hexadecimal bytes, e.g. 00:11:22:aa:bb:cc)";
            options.device.mac = *mac;
        } else if (arg == "--setting") {
            auto pair = ParsePair(value);
            if (!pair) return bad() + " (expected KEY=VALUE)";
            options.device.settings.push_back(*pair);
        } else if (arg == "--settings") {
            if (value.empty()) return bad();
            options.device.settingsFile = value;
        } else if (arg == "--login") {
            auto pair = ParsePair(value);
            // ParsePair already limits the name to 64 bytes and the value to 255. A login narrows
            // both to 32 and requires a non-empty password.
            if (!pair || pair->second.empty() || pair->first.size() > 32 ||
                pair->second.size() > 32) {
                return bad() + " (expected ID=PASSWORD, each 1 to 32 bytes)";
            }
            options.device.login = *pair;
        } else if (arg == "--ap") {
            auto ap = ParseAccessPoint(value);
            if (!ap) return bad() + " (expected CH,SIGNAL,FLAGS,SSID; SSID as text or hex:DIGITS)";
            options.device.accessPoints.push_back(*ap);
        } else if (arg == "--aps") {
            if (value.empty()) return bad();
            options.device.accessPointsFile = value;
        } else if (arg == "--scan-polls") {
            auto v = ParseNumber<int>(value, 0, 1000);
            if (!v) return bad();
            options.device.scanPolls = *v;
        } else if (arg == "--wlan-mode") {
            options.device.wlanMode = value;
        } else if (arg == "--login-word") {
            // The full 32-bit range. The hex prefix lets the top bit be written as 0x80000000.
            auto v = ParseNumber<uint32_t>(value, 0, 0xFFFFFFFFu);
            if (!v) return bad();
            options.device.loginWord = *v;
        } else if (arg == "--secrets-out") {
            if (value.empty()) return bad();
            options.secretsOut = value;
        } else if (arg == "--envs-out") {
            if (value.empty()) return bad();
            options.envsOut = value;
        } else if (arg == "--bind") {
            in_addr address{};
            // inet_pton returns 1 only for a valid dotted IPv4 address, and s_addr holds it in
            // network byte order.
            if (inet_pton(AF_INET, value.c_str(), &address) != 1) return bad();
            options.network.bind_address = address.s_addr;
        } else if (arg == "--delay") {
            auto v = ParseNumber<uint32_t>(value, 0, 3'600'000);
            if (!v) return bad();
            options.faults.delay_ms = *v;
        } else if (arg == "--drop") {
            // Frames are counted from 1, so 0 is refused. The same holds for --duplicate.
            auto v = ParseNumber<uint32_t>(value, 1, kMaxU32);
            if (!v) return bad();
            options.faults.drop_nth = *v;
        } else if (arg == "--duplicate") {
            auto v = ParseNumber<uint32_t>(value, 1, kMaxU32);
            if (!v) return bad();
            options.faults.duplicate_nth = *v;
        } else if (arg == "--split") {
            // 0xFFFFF is 1048575 bytes, the largest cut point allowed. --ws-split uses the same
            // limit.
            auto v = ParseNumber<uint32_t>(value, 1, 0xFFFFF);
            if (!v) return bad();
            options.faults.split_at = *v;
        } else if (arg == "--coalesce") {
            auto v = ParseNumber<uint32_t>(value, 1, 1000);
            if (!v) return bad();
            options.faults.coalesce = *v;
        } else if (arg == "--total-offset") {
            // A signed parse, so "-10" subtracts 10 from the reported totals.
            auto v = ParseNumber<int32_t>(value, -65536, 65536);
            if (!v) return bad();
            options.faults.final_total_offset = *v;
        } else if (arg == "--close-after") {
            // 0 is allowed. The help text gives it the meaning of closing at the transfer's first
            // step.
            auto v = ParseNumber<uint32_t>(value, 0, kMaxU32);
            if (!v) return bad();
            options.faults.close_after_data_frames = *v;
        } else if (arg == "--link") {
            if (value.empty()) return bad();
            options.serial.link = value;
        } else if (arg == "--pkgware-info") {
            options.pkgwareInfo = value;
        } else if (arg == "--dfu-version") {
            options.dfuVersion = value;
        } else if (arg == "--package-out") {
            if (value.empty()) return bad();
            options.packageOut = value;
        } else if (arg == "--image-out") {
            if (value.empty()) return bad();
            options.serial.image_out = value;
        } else if (arg == "--return-delay") {
            auto v = ParseNumber<uint32_t>(value, 0, 600'000);
            if (!v) return bad();
            options.serial.return_delay_ms = *v;
        } else if (arg == "--return-busy") {
            auto v = ParseNumber<uint32_t>(value, 0, 600'000);
            if (!v) return bad();
            options.serial.return_busy_ms = *v;
        } else if (arg == "--drop-image-after") {
            // 16u << 20 is 16777216, the same 16 MiB limit the help gives for areas.
            auto v = ParseNumber<uint32_t>(value, 1, 16u << 20);
            if (!v) return bad();
            options.serial.faults.drop_after_image_bytes = *v;
        } else if (arg == "--stall-image") {
            auto v = ParseNumber<uint32_t>(value, 1, 600'000);
            if (!v) return bad();
            options.serial.faults.stall_image_ms = *v;
        } else if (arg == "--listen") {
            in_addr address{};
            // The address is checked like --bind but stored as text.
            if (inet_pton(AF_INET, value.c_str(), &address) != 1) return bad();
            options.responder.listen.push_back(value);
        } else if (arg == "--ready") {
            options.responder.ready_file = value;
        } else if (arg == "--count") {
            // From 1 to 10000 generated devices. 0 is refused.
            auto v = ParseNumber<int>(value, 1, 10000);
            if (!v) return bad();
            options.responder.count = *v;
        } else if (arg == "--comment") {
            // May be empty, unlike most text options.
            if (value.size() > 100) return bad() + " (at most 100 bytes)";
            options.comment = value;
        } else if (arg == "--service") {
            if (value.empty() || value.size() > 200) return bad();
            options.responder.service = value;
        } else if (arg == "--serve") {
            if (value == "ws") {
                options.serve = Options::Serve::kWs;
            } else if (value == "wss") {
                options.serve = Options::Serve::kWss;
            } else {
                return bad() + " (expected ws or wss)";
            }
        } else if (arg == "--user") {
            // The name must be non-empty, while the password may be empty ("bob=") and may contain
            // '='. A repeated name keeps the last password.
            const auto eq = value.find('=');
            if (eq == 0 || eq == std::string::npos) return bad() + " (expected NAME=PASSWORD)";
            // The first --user removes the default users, so given users replace the defaults
            // instead of being added to them.
            if (!users_given) options.network.psk.users.clear();
            users_given = true;
            options.network.psk.users[value.substr(0, eq)] = value.substr(eq + 1);
        } else if (arg == "--tag") {
            options.network.psk.tag = value;
        } else if (arg == "--hint") {
            if (value.empty() || value.size() > kMaxHint) return bad() + " (1 to 256 bytes)";
            options.network.psk.hint = value;
        } else if (arg == "--mcu-id") {
            auto id = ParseMcuId(value);
            if (!id) return bad() + " (expected 40 hexadecimal digits)";
            options.network.psk.mcu_id = *id;
        } else if (arg == "--alert") {
            // 0 is refused. The hex prefix allows the help's examples, so "0x28" is stored as 40.
            auto v = ParseNumber<int>(value, 1, 255);
            if (!v) return bad();
            options.network.psk.alert = static_cast<uint8_t>(*v);
        } else if (arg == "--split-reply") {
            auto v = ParseNumber<uint32_t>(value, 1, 4096);
            if (!v) return bad();
            options.network.faults.reply_split_at = *v;
        } else if (arg == "--greeting") {
            options.network.faults.greeting = value;
        } else if (arg == "--ws-split") {
            auto v = ParseNumber<uint32_t>(value, 1, 0xFFFFF);
            if (!v) return bad();
            options.network.faults.split_writes_at = *v;
        } else if (arg == "--close-after-messages") {
            auto v = ParseNumber<uint32_t>(value, 0, kMaxU32);
            if (!v) return bad();
            options.network.faults.close_after_messages = *v;
        } else if (arg == "--cut-after-messages") {
            auto v = ParseNumber<uint32_t>(value, 0, kMaxU32);
            if (!v) return bad();
            options.network.faults.cut_after_messages = *v;
        } else if (arg == "--reset-at-message") {
            auto v = ParseNumber<uint32_t>(value, 1, kMaxU32);
            if (!v) return bad();
            options.network.faults.reset_at_message = *v;
        } else if (arg == "--console-reply-size") {
            // 1 << 20 is 1048576, the limit named in the message.
            auto v = ParseNumber<uint32_t>(value, 1, 1u << 20);
            if (!v) return bad() + " (1 to 1048576 bytes)";
            options.consoleReplySize = *v;
        } else if (arg == "--status-file" || arg == "--text-file") {
            if (value.empty()) return bad();
            (arg == "--status-file" ? options.statusFile : options.textFile) = value;
        } else if (arg == "--dfu-out") {
            if (value.empty()) return bad();
            options.dfuOut = value;
        } else if (arg == "--restart-delay") {
            auto v = ParseNumber<uint32_t>(value, 0, 600'000);
            if (!v) return bad();
            options.restartDelayMs = *v;
        } else {
            return "unknown option " + arg;
        }
    }
    // These checks run after the loop, so they hold whatever order the options came in.
    if (options.search && options.responder.listen.empty()) return "--search needs --listen";
    // serve still at kPty means no --serve was given. --announce needs a network device with a MAC
    // and cannot be combined with the fixed search answers.
    if (options.announce &&
        (options.serve == Options::Serve::kPty || !options.device.mac || options.search)) {
        return "--announce needs --serve and --mac, and no --search";
    }
    return options;
}

// The ranges stated here repeat checks in ParseCommandLine, such as 1 to 256 bytes for --hint and
// 0 to 15 for area numbers. A change to one needs the same change in the other.
std::string HelpText() {
    return R"(Usage: vexor-devsim [OPTIONS]

Simulates one device speaking the binary frame protocol on a pseudo-terminal. The
terminal is raw; its path is printed as the first line on standard output. Each
completed area write is reported on standard error. Stops on SIGINT or SIGTERM.

Device:
  --product NAME          the product name the device reports (package area
                          3/0), e.g. VX-200 or MGX-7016
  --mac HEX               the MAC address the device reports, six hexadecimal
                          bytes (00:11:22:aa:bb:cc, with '-' or nothing between)
  --setting KEY=VALUE     a setting key answered to the host (e.g.
                          init_net0=1, init_ip6=1); repeatable, after the file
  --settings FILE         setting keys from FILE, one KEY=VALUE a line; blank
                          lines and lines starting with # are skipped
  --ap CH,SIGNAL,FLAGS,SSID  an access point the WLAN scan finds: channel 1 to 14,
                          signal (smaller is stronger), flags in hexadecimal (bits
                          0-2: secured), the SSID as text or as hex:DIGITS (e.g.
                          hex:00 for a hidden one); repeatable
  --aps FILE              more access points, one --ap value a line; blank lines
                          and lines starting with # are skipped
  --scan-polls N          answer N scan-state polls "still scanning" (default 1);
                          each poll takes a second
  --wlan-mode TEXT        the WLAN mode text (default sta; "" for a device
                          without WLAN)
  --login ID=PASSWORD     the device asks for a login, as a USB device does:
                          identify answers "login required" on every new link
                          (a probe, a connection) until the host logs in as ID
                          with PASSWORD
  --console-echo          the consoles (named by the settings vdb_console0_dev and
                          vdb_console1_dev) echo each text written to them, every
                          CR a line end, followed by the prompt "> "
  The reboot command (5/2/2) is acknowledged, then the device restarts: a
  network link is closed and the next connection is served; the terminal goes
  away and comes back (see --return-delay), its path printed again.

Network (instead of the terminal):
  --serve ws|wss          serve WebSocket over TCP (ws) or over TLS 1.2 with a
                          pre-shared key (wss) on 127.0.0.1; the port is printed
                          as the first line on standard output
  --bind ADDR             listen on the IPv4 address ADDR instead of 127.0.0.1
  --user NAME=PASSWORD    a user the TLS key is derived for; repeatable (default
                          admin=admin)
  --tag TEXT              the identity hint's name part (default vexor)
  --mcu-id HEX            the device's 20-byte MCU ID as 40 hexadecimal digits;
                          the hint is TAG=<its lower-case hex>
  --hint TEXT             send this identity hint instead (1 to 256 bytes)
  --no-hint               send no identity hint

Search answers (instead of the terminal; run only inside a network namespace):
  --search                answer the LAN service search on UDP port 5353, unicast
                          to the querier: three fixed devices (secure and plain
                          instance names) with PTR, SRV, TXT and A records, one
                          datagram each; A queries for their host names too
  --listen ADDR           join the multicast group on the interface with this
                          IPv4 address; repeatable, at least one
  --ready FILE            write FILE once listening
  --count N               N generated devices instead of the fixed three
  --service NAME          the service name answered (default
                          _pkg._sub._vexor._tcp.local)
  --answer-twice          send every answer twice
  --spread                spread the answers over 0.8 of the response time the
                          query asks for
  --malformed             mix in malformed datagrams (cut short, a NUL in a TXT
                          string, a compression loop)
  --announce              with --serve: also answer the search as the served
                          device (--bind address, its port, path "vdb", --product,
                          --mac and --comment); run only inside a network namespace
  --comment TEXT          the announced device's comment

Network faults (all off by default):
  --alert N               refuse every TLS handshake with fatal alert N (e.g.
                          0x28 handshake failure, 0x32 decode error, 0x50
                          internal error)
  --refuse-upgrade        answer the opening request with 503 and close
  --split-reply BYTES     send the 101 reply in two writes cut after BYTES
  --greeting TEXT         send an output text frame right behind the 101 reply
  --ws-split BYTES        cut every write into pieces of BYTES bytes
  --ws-coalesce           join the frames made from one read into one write
  --ping-inside           send each message in two fragments, a ping between
  --close-after-messages N  send a close frame after N device messages
  --cut-after-messages N  send the message after N only half, then drop the
                          connection
  --reset-at-message N    reset the connection (RST: SO_LINGER 0, then close)
                          when the host's Nth message arrives (counted from 1 on
                          each connection), instead of taking it

Areas:
  --area 3/SUB/SUB2=FILE  serve FILE (at most 16 MiB) as the area that the read
                          command 3/SUB/SUB2 asks for (e.g. 3/2/1 for the ENVS
                          block); repeatable. An area not given is answered as
                          absent. Area writes (4/SUB/SUB2) of up to 16 MiB are
                          taken, not saved. The settings block (3/2/1) is
                          checked like the device does (magic "eVnS", total
                          length, header and item CRCs), the credential
                          (3/2/2) and certificate (3/2/4) blocks also for
                          reserved bytes and the trailer: a sound write is
                          served by the next read, any other is refused.
  --envs-out FILE         save each settings block kept (4/2/1) to FILE
  --refuse-envs           refuse every settings-block write (error flag, 0)
  --login-word N          with --login: the user word of the logged-in user
                          (top bit 0x80000000 locks the host's search options)
  --secrets-out DIR       save each credential (creds.bin) and certificate
                          block (certs.bin) kept and each pre-shared-key
                          record (5/2/4) taken (psk.bin) in DIR
  --refuse-secrets        refuse every credential and certificate write

Faults (all off by default):
  --delay MS              hold every outgoing message MS milliseconds
  --drop N                never send the Nth outgoing frame (counted from 1)
  --duplicate N           send the Nth outgoing frame twice
  --split BYTES           cut every outgoing message after BYTES bytes into two
  --coalesce N            join up to N frames that answer one read from the
                          terminal into one message
  --error-final           set the error flag on area read and write final replies
  --total-offset D        add D (may be negative) to the totals of final replies
  --close-after N         close once a transfer has moved N data frames (0: at its
                          first step); the program then exits

USB side: the terminal is the device's virtual COM port. The firmware answers
probes and frames, and restarts into its bootloader when told to (5/2/3 with
100); the bootloader answers probes with "100 Ready" and takes a firmware image
("tf 0", test block, "uf", "ef", "uf", "pf", image, "bf", "jf"), then restarts
into the firmware. A restart closes the terminal and opens a new one, whose path
is printed as a further line on standard output.
  --link PATH             keep the symbolic link PATH pointing at the current
                          terminal (removed while the port is away), so that
                          the port comes back at the same path
  --bootloader            start in the bootloader
  --image-out FILE        write each image that passed its CRC to FILE
  --pkgware-info TEXT     the device's own package information text
  --dfu-version TEXT      the DFU version the network device reports (2.1; "" for none)
  --package-out FILE      write each package written to area 4/1/0 to FILE
  --refuse-package-open   answer the package-area open (5/5/1) with -1
  --return-delay MS       the port is away this long on a restart (300)
  --return-busy MS        the port comes back held by another user this long
  --drop-image-after N    the port goes away for good after N image bytes
  --stall-image MS        stop reading the terminal for MS ms when the image
                          starts
  --split-ready           send the ready line in two writes ("1", the rest)

Tool windows (status, consoles, streams, restarts):
  --console-reply-size N  the consoles answer each text written to them with N
                          bytes of numbered lines ("line 0" CR LF ...)
  --status-file FILE      status answers from FILE, one KEY=VALUE a line: ipaddr,
                          netmask, gwaddr, nsaddr (both adapters), ssid, uptime
                          (milliseconds); # starts a comment
  --text-file FILE        on SIGUSR2, FILE is read and each line "output TEXT"
                          or "log TEXT" is sent as TEXT CR LF on the output or
                          firmware-log stream, when the host has switched it on
  --restart-delay MS      a network device that restarts (reboot, DFU update)
                          refuses connections for MS ms before it serves again
  --dfu-out DIR           on a DFU update over the network, save what the two
                          areas received as DIR/qkfs.bin and DIR/firm.bin
  SIGUSR1 drops the link at once: a network connection ends without a closing
  handshake, the terminal goes away for good.

  -h, --help              show this text
)";
}

}  // namespace devsim
