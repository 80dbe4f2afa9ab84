/*
 * Reads two simulator text files and sends stream texts. LoadStatusFile parses KEY=VALUE lines
 * into local copies and writes them into the IdentityProfile only once the whole file has passed,
 * so an error leaves the profile as it was. ReadTextFile turns prefixed lines into StreamText
 * records. SendStreamTexts later passes them to Device::SendText, keeping only those whose stream
 * the profile has switched on.
 */
#include "tests/devsim/tool_files.h"

#include <charconv>
#include <fstream>
#include <map>
#include <optional>

namespace devsim {
namespace {

// A status answer is at most what the program's fields hold; longer lines are a mistake.
constexpr size_t kMaxValue = 255;

// Lets CR LF files parse like LF ones; only one trailing CR is removed.
void StripCr(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

// `error` is written without a null check, so callers must pass a valid pointer.
bool LoadStatusFile(const std::string& path, IdentityProfile& profile, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    std::map<std::string, std::string> texts;
    std::optional<int64_t> uptime;
    std::string line;
    // number counts every physical line, skipped ones too, so messages point at the file's own
    // line numbers.
    for (int number = 1; std::getline(in, line); ++number) {
        StripCr(line);
        if (line.empty() || line[0] == '#') continue;
        const auto eq = line.find('=');
        const std::string key = line.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        const std::string where = path + ":" + std::to_string(number) + ": ";
        // A line with no '=' is refused. A line starting with '=' gives an empty key and then
        // fails as an unknown key.
        if (eq == std::string::npos || value.size() > kMaxValue) {
            *error = where + "expected KEY=VALUE, the value at most 255 bytes";
            return false;
        }
        if (key == "ipaddr" || key == "netmask" || key == "gwaddr" || key == "nsaddr") {
            // Each address key sets the same answer for net0 and net1; ssid is set only for net1.
            for (const char* adapter : {"net0", "net1"}) {
                texts[std::string("mmap/") + adapter + " ioctl get " + key] = value;
            }
        } else if (key == "ssid") {
            texts["mmap/net1 ioctl get ssid"] = value;
        } else if (key == "uptime") {
            int64_t ms = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), ms);
            // The whole value must parse as a non-negative integer. Empty text, trailing
            // characters such as "5s", a leading plus sign, or a negative number all fail.
            if (ec != std::errc{} || end != value.data() + value.size() || ms < 0) {
                *error = where + "uptime takes milliseconds";
                return false;
            }
            uptime = ms;
        } else {
            *error = where + "unknown key " + key;
            return false;
        }
    }
    // A key given twice keeps its last value. Commands the file does not name keep their earlier
    // profile answers.
    for (auto& [command, text] : texts) profile.statusTexts[command] = std::move(text);
    if (uptime) profile.uptimeMs = *uptime;
    return true;
}

bool ReadTextFile(const std::string& path, std::vector<StreamText>* texts, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    // Cleared only after the file has opened, so a failed read leaves the caller's list unchanged.
    texts->clear();
    std::string line;
    while (std::getline(in, line)) {
        StripCr(line);
        for (const auto& [word, type] :
             {std::pair{"output ", FrameType::kOutput}, {"log ", FrameType::kFirmwareLog}}) {
            const std::string_view prefix(word);
            // The prefix includes its space, so a bare "output" line is skipped; matching is
            // case-sensitive.
            if (line.compare(0, prefix.size(), prefix) == 0) {
                texts->push_back({type, line.substr(prefix.size()) + "\r\n"});
            }
        }
    }
    return true;
}

size_t SendStreamTexts(Device& device, const IdentityProfile& profile,
                       const std::vector<StreamText>& texts) {
    size_t sent = 0;
    for (const StreamText& t : texts) {
        // Any type other than kOutput is gated by firmwareLogOn.
        const bool on = t.type == FrameType::kOutput ? profile.outputOn : profile.firmwareLogOn;
        if (!on) continue;
        device.SendText(t.type, t.text);
        ++sent;
    }
    return sent;
}

}  // namespace devsim
