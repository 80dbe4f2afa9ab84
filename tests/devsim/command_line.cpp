#include "tests/devsim/command_line.h"

#include <charconv>
#include <limits>
#include <optional>

namespace devsim {
namespace {

template <typename T>
std::optional<T> ParseNumber(const std::string& text, T min, T max) {
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end || value < min || value > max) return std::nullopt;
    return value;
}

// "3/sub/sub2=path", each number 0 to 15.
std::optional<AreaFile> ParseArea(const std::string& text) {
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq + 1 == text.size()) return std::nullopt;
    const std::string key = text.substr(0, eq);
    const auto s1 = key.find('/');
    const auto s2 = key.find('/', s1 == std::string::npos ? s1 : s1 + 1);
    if (s1 == std::string::npos || s2 == std::string::npos) return std::nullopt;
    auto group = ParseNumber<int>(key.substr(0, s1), 3, 3);
    auto sub = ParseNumber<int>(key.substr(s1 + 1, s2 - s1 - 1), 0, 15);
    auto sub2 = ParseNumber<int>(key.substr(s2 + 1), 0, 15);
    if (!group || !sub || !sub2) return std::nullopt;
    return AreaFile{static_cast<uint8_t>(*sub), static_cast<uint8_t>(*sub2), text.substr(eq + 1)};
}

}  // namespace

std::variant<Options, std::string> ParseCommandLine(const std::vector<std::string>& args) {
    Options options;
    constexpr uint32_t kMaxU32 = std::numeric_limits<uint32_t>::max();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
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
        if (arg.rfind("--", 0) != 0) return "unexpected argument '" + arg + "'";
        if (i + 1 == args.size()) return "option " + arg + " needs a value";
        const std::string& value = args[++i];
        auto bad = [&] { return "bad value '" + value + "' for " + arg; };
        if (arg == "--area") {
            auto area = ParseArea(value);
            if (!area) return bad() + " (expected 3/SUB/SUB2=FILE, SUB and SUB2 0 to 15)";
            options.areas.push_back(*area);
        } else if (arg == "--delay") {
            auto v = ParseNumber<uint32_t>(value, 0, 3'600'000);
            if (!v) return bad();
            options.faults.delay_ms = *v;
        } else if (arg == "--drop") {
            auto v = ParseNumber<uint32_t>(value, 1, kMaxU32);
            if (!v) return bad();
            options.faults.drop_nth = *v;
        } else if (arg == "--duplicate") {
            auto v = ParseNumber<uint32_t>(value, 1, kMaxU32);
            if (!v) return bad();
            options.faults.duplicate_nth = *v;
        } else if (arg == "--split") {
            auto v = ParseNumber<uint32_t>(value, 1, 0xFFFFF);
            if (!v) return bad();
            options.faults.split_at = *v;
        } else if (arg == "--coalesce") {
            auto v = ParseNumber<uint32_t>(value, 1, 1000);
            if (!v) return bad();
            options.faults.coalesce = *v;
        } else if (arg == "--total-offset") {
            auto v = ParseNumber<int32_t>(value, -65536, 65536);
            if (!v) return bad();
            options.faults.final_total_offset = *v;
        } else if (arg == "--close-after") {
            auto v = ParseNumber<uint32_t>(value, 0, kMaxU32);
            if (!v) return bad();
            options.faults.close_after_data_frames = *v;
        } else if (arg == "--link") {
            if (value.empty()) return bad();
            options.serial.link = value;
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
            auto v = ParseNumber<uint32_t>(value, 1, 16u << 20);
            if (!v) return bad();
            options.serial.faults.drop_after_image_bytes = *v;
        } else if (arg == "--stall-image") {
            auto v = ParseNumber<uint32_t>(value, 1, 600'000);
            if (!v) return bad();
            options.serial.faults.stall_image_ms = *v;
        } else {
            return "unknown option " + arg;
        }
    }
    return options;
}

std::string HelpText() {
    return R"(Usage: vexor-devsim [OPTIONS]

Simulates one device speaking the binary frame protocol on a pseudo-terminal. The
terminal is raw; its path is printed as the first line on standard output. Each
completed area write is reported on standard error. Stops on SIGINT or SIGTERM.

Areas:
  --area 3/SUB/SUB2=FILE  serve FILE (at most 16 MiB) as the area that the read
                          command 3/SUB/SUB2 asks for (e.g. 3/2/1 for the ENVS
                          block); repeatable. An area not given is answered as
                          absent. Area writes (4/SUB/SUB2) of up to 16 MiB are
                          taken, not saved. The credential (3/2/2) and
                          certificate (3/2/4) blocks are checked like the
                          device does (magic, CRCs, reserved bytes, trailer):
                          a sound write is served by the next read, any other
                          is refused.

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
  --return-delay MS       the port is away this long on a restart (300)
  --return-busy MS        the port comes back held by another user this long
  --drop-image-after N    the port goes away for good after N image bytes
  --stall-image MS        stop reading the terminal for MS ms when the image
                          starts
  --split-ready           send the ready line in two writes ("1", the rest)

  -h, --help              show this text
)";
}

}  // namespace devsim
