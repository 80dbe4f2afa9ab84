/*
 * Implements the simulated device's replies to identify, login, user, setting, service and text
 * commands, and builds the device-information and package-information areas it serves. One
 * Handlers object, kept alive by shared_ptr copies inside every handler lambda, reads and writes
 * the caller's IdentityProfile. Tests can therefore set fields before or between commands and
 * inspect the recorded texts, writes and counters afterwards. Login is a challenge (5/4/1)
 * followed by a SHA-1 response (5/4/2), checked against a stored key or against
 * ExpectedLoginDigest; a success raises linkLogins, which opens the access query 1/2/5.
 */
#include "tests/devsim/identity_profile.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

namespace devsim {
namespace {

// These are the int replies the access query 1/2/5 gives instead of the protocol version.
constexpr int32_t kAccessLoginRequired = 18;
constexpr int32_t kAccessDenied = 4;

// Bitwise CRC-16 used for settings items. Each byte is XORed into the high byte of the register,
// then eight shifts follow, each XORing in 0x1021 when the top bit falls out.
uint16_t Crc16(const uint8_t* p, size_t n) {
    uint16_t crc = 0x1D0F;
    for (size_t i = 0; i < n; ++i) {
        crc = static_cast<uint16_t>(crc ^ (p[i] << 8));
        for (int b = 0; b < 8; ++b) {
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
        }
    }
    return crc;
}

// Writes the low 16 bits little-endian; higher bits are dropped.
void AppendLe16(Bytes& out, size_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// A settings item: type, sub, LE16 whole length, value, CRC-16 over what precedes it.
Bytes SettingsItem(uint8_t type, uint8_t sub, const Bytes& value) {
    Bytes item{type, sub};
    // The length counts the whole item: 2 head bytes, 2 length bytes, the value and 2 CRC bytes,
    // so a 5-byte value gives 11.
    AppendLe16(item, value.size() + 6);
    item.insert(item.end(), value.begin(), value.end());
    const uint16_t crc = Crc16(item.data(), item.size());
    AppendLe16(item, crc);
    return item;
}

// Texts go out NUL-terminated, so "abc" becomes 4 bytes.
Bytes TextBytes(const std::string& text) {
    Bytes b(text.begin(), text.end());
    b.push_back(0);
    return b;
}

// Device information: 16-byte header (byte 10: item bytes / 4), items padded to 4 bytes.
Bytes DeviceInformationArea(const IdentityProfile& p) {
    Bytes items;
    const auto add = [&](uint8_t type, uint8_t sub, const std::string& text) {
        // Pads so that the value plus the 4-byte item head is a multiple of 4. For example,
        // "unused" is 7 bytes, is padded to 8, and gives item length 12.
        Bytes value = TextBytes(text);
        while ((value.size() + 4) % 4 != 0) value.push_back(0);
        items.push_back(type);
        items.push_back(sub);
        AppendLe16(items, value.size() + 4);
        items.insert(items.end(), value.begin(), value.end());
    };
    add(66, 1, "unused");
    add(65, 0, p.fileName);
    add(66, 3, p.pkgwareInfo);
    Bytes area(16, 0);
    // Byte 10 holds the item length in 4-byte words; the padding above makes the division exact.
    area[10] = static_cast<uint8_t>(items.size() / 4);
    area.insert(area.end(), items.begin(), items.end());
    return area;
}

// Package information: item 67/0 holding a settings block whose item 12/0 is the product name.
Bytes PackageInformationArea(const IdentityProfile& p) {
    // The nested block gets a 16-byte zero header ahead of its single item 12/0.
    Bytes block(16, 0);
    const Bytes name = SettingsItem(12, 0, TextBytes(p.productName));
    block.insert(block.end(), name.begin(), name.end());
    // The area is two settings items back to back: file name 65/0, then the package item 67/0
    // wrapping the block.
    Bytes area = SettingsItem(65, 0, TextBytes("pkg.bin"));
    const Bytes pkg = SettingsItem(67, 0, block);
    area.insert(area.end(), pkg.begin(), pkg.end());
    return area;
}

Bytes UserEntry(const SimulatedUser& u) {
    // Fixed 40-byte entry: byte 1 flags the login, bytes 4..7 hold the word little-endian, and
    // bytes 8..38 hold the name cut to 31 bytes, so byte 39 stays zero.
    Bytes e(40, 0);
    e[1] = u.loggedIn ? 0x02 : 0;
    for (int i = 0; i < 4; ++i)
        e[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(u.word >> (8 * i));
    std::copy_n(u.name.begin(), std::min<size_t>(u.name.size(), 31), e.begin() + 8);
    return e;
}

std::optional<std::string> FirstText(const Command& c) {
    // Only a text first parameter counts; anything else reads as missing.
    if (c.params.empty() || c.params[0].type != ValueType::kText) return std::nullopt;
    return c.params[0].AsText();
}

// Defaults to a binary parameter; callers pass kText where the reply must be typed as text.
Reply TextReply(const std::string& text, ValueType type = ValueType::kBinary) {
    Param p{type, TextBytes(text)};
    return Reply{false, {p}};
}

class Handlers : public std::enable_shared_from_this<Handlers> {
  public:
    Handlers(Device& d, IdentityProfile& p) : d_(d), p_(p) {}

    void Install() {
        // Each lambda captures this shared pointer, so the object lives as long as the Device
        // keeps any of these handlers. Install must therefore run on an object already owned by a
        // shared_ptr.
        auto self = shared_from_this();
        d_.SetHandler(1, 2, 5, [self](const Command&) { return self->Access(); });
        d_.SetHandler(1, 2, 3, [self](const Command&) { return Blob(self->p_.mcuId); });
        d_.SetHandler(5, 4, 1, [self](const Command& c) { return self->Challenge(c); });
        d_.SetHandler(5, 4, 2, [self](const Command& c) { return self->Response(c); });
        d_.SetHandler(1, 2, 6, [self](const Command& c) { return self->User(c); });
        d_.SetHandler(1, 1, 1, [self](const Command&) { return Reply::Int(self->p_.bufferSize); });
        d_.SetHandler(1, 2, 1, [](const Command&) { return Blob(Bytes(20, 0x21)); });
        d_.SetHandler(1, 2, 2, [](const Command&) { return Blob(Bytes(16, 0x22)); });
        d_.SetHandler(1, 2, 7, [self](const Command&) -> std::optional<Reply> {
            // An empty key gets Reply::Int(0, true), the same form the other refusals here use,
            // instead of a blob.
            if (self->p_.key.empty()) return Reply::Int(0, true);
            return Blob(self->p_.key);
        });
        d_.SetHandler(1, 2, 4, [self](const Command&) { return Blob(self->p_.mac); });
        d_.SetHandler(1, 4, 0, [self](const Command& c) { return self->Setting(c); });
        d_.SetHandler(5, 7, 0, [self](const Command& c) { return self->Service(c); });
        // Opens the package area for the write that follows.
        d_.SetHandler(5, 5, 1, [self](const Command&) {
            return Reply::Int(self->p_.refusePackageOpen ? -1 : 0);
        });
        d_.SetHandler(1, 7, 3,
                      [self](const Command&) { return Reply::Int(self->p_.largestPayload); });
        d_.SetHandler(5, 1, 0, [self](const Command&) {
            // Uptime queries first emit one frame on each enabled stream.
            self->Streams("uptime");
            return Reply{false, {Int64Param(self->p_.uptimeMs)}};
        });
        d_.SetHandler(2, 1, 2,
                      [self](const Command& c) { return self->Switch(c, self->p_.outputOn); });
        d_.SetHandler(2, 1, 3,
                      [self](const Command& c) { return self->Switch(c, self->p_.firmwareLogOn); });
        d_.SetHandler(1, 5, 1, [self](const Command&) {
            return Reply{false, {IntParam(0), IntParam(self->p_.runState)}};
        });
        d_.SetHandler(2, 2, 1, [self](const Command&) {
            // runState moves to 1 only when the profile allows it; the reply is an ack either way.
            if (self->p_.switchStartsApplication) self->p_.runState = 1;
            return Reply::Ack();
        });
        d_.SetHandler(5, 2, 2, [self](const Command& c) {
            // The reboot argument is recorded before restart is called; it is -1 when absent or
            // not an int.
            self->p_.reboots.push_back(c.params.empty() ? -1 : c.params[0].AsInt32().value_or(-1));
            if (self->p_.restart) self->p_.restart();
            return Reply::Ack();
        });
        d_.SetHandler(5, 3, 0, [self](const Command& c) { return self->Text(c); });
        // Area bytes are built from the profile as it stands when Install runs.
        d_.SetArea(1, 2, DeviceInformationArea(p_));
        d_.SetArea(3, 0, PackageInformationArea(p_));
    }

  private:
    static std::optional<Reply> Blob(const Bytes& b) { return Reply{false, {BinaryParam(b)}}; }

    // Access is open when no login is required, or when this link has a login and forgetLogin is
    // not set.
    bool Open() const { return !p_.loginRequired || (p_.linkLogins > 0 && !p_.forgetLogin); }

    std::optional<Reply> Access() {
        if (p_.accessDenied) return Reply::Int(kAccessDenied);
        if (!Open()) return Reply::Int(kAccessLoginRequired);
        return Blob(p_.protocolVersion);
    }

    std::optional<Reply> Challenge(const Command& c) {
        const auto id = FirstText(c);
        if (id) p_.texts.push_back("login " + *id);
        // The login ID is recorded whenever a text was given, even when the challenge is then
        // refused with int 1.
        if (p_.refuseChallenge || !id || *id != p_.loginId) return Reply::Int(1);
        return Blob(p_.challenge);
    }

    std::optional<Reply> Response(const Command& c) {
        if (c.params.empty() || c.params[0].type != ValueType::kBinary) return Reply::Int(1);
        // Any failure answers int 1 and leaves both login counters unchanged.
        if (!ResponseMatches(c.params[0].value)) return Reply::Int(1);
        ++p_.loginsAccepted;
        ++p_.linkLogins;
        return Reply::Int(0);
    }

    // A stored key is checked against the text-salt response only: it is that salt's key.
    bool ResponseMatches(const Bytes& response) const {
        // The user whose name equals loginId gives the store index by its position in users. Only
        // if the store holds a password key for that index is the stored-key check used, and it
        // needs a 20-byte response and a 16-byte challenge.
        if (p_.secrets != nullptr) {
            const auto user =
                std::find_if(p_.users.begin(), p_.users.end(),
                             [&](const SimulatedUser& u) { return u.name == p_.loginId; });
            const int index = static_cast<int>(user - p_.users.begin());
            if (user != p_.users.end() && p_.secrets->PasswordKey(index)) {
                return response.size() == SHA_DIGEST_LENGTH && p_.challenge.size() == 16 &&
                       p_.secrets->LoginResponseMatches(index, p_.challenge.data(),
                                                        response.data());
            }
        }
        // Otherwise the response must equal the digest derived from password with the profile's
        // acceptedSalt.
        return response == ExpectedLoginDigest(p_, p_.acceptedSalt);
    }

    std::optional<Reply> User(const Command& c) {
        const auto index = c.params.empty() ? std::nullopt : c.params[0].AsInt32();
        // A missing or non-int parameter, a negative index and an index past the end are all
        // refused alike.
        if (!index || *index < 0 || static_cast<size_t>(*index) >= p_.users.size()) {
            return Reply::Int(-1, true);
        }
        return Blob(UserEntry(p_.users[static_cast<size_t>(*index)]));
    }

    std::optional<Reply> Setting(const Command& c) {
        const auto key = FirstText(c);
        if (!key) return Reply::Int(-1, true);
        const auto it = p_.settings.find(*key);
        if (it == p_.settings.end()) return Reply::Int(-1, true);
        return TextReply(it->second, ValueType::kText);
    }

    std::optional<Reply> Service(const Command& c) {
        // Every service text is recorded, as an empty string when none was given, before any
        // matching.
        const auto text = FirstText(c).value_or("");
        p_.texts.push_back(text);
        if (text == "dfu version") return TextReply(p_.dfuVersion, ValueType::kText);
        // The exact "dfu version" query is matched first; any other text starting with "dfu " goes
        // to Dfu.
        if (text.starts_with("dfu ")) return Dfu(text, c);
        if (text == "cps get 0 src") return TextReply("flash", ValueType::kText);
        if (text == "pxm unload *") {
            p_.unloaded = true;
            return Reply::Int(0);
        }
        return Reply::Int(-1, true);
    }

    // The device's guard codes: an unlock or update without them is refused.
    std::optional<Reply> Dfu(const std::string& text, const Command& c) {
        // area and unlocked pick the byte store and unlock flag of the area chosen by the loop.
        const auto area = [&](bool firm) -> Bytes& { return firm ? p_.dfuFirm : p_.dfuQkfs; };
        const auto unlocked = [&](bool firm) -> bool& {
            return firm ? p_.firmUnlocked : p_.qkfsUnlocked;
        };
        // Tries qkfs first, then firm, with the same unlock, erase and write texts for each.
        for (const bool firm : {false, true}) {
            const std::string name = firm ? "firm" : "qkfs";
            if (text == "dfu unlock " + name + " Qn7s") {
                if (p_.refuseUnlock) return Reply::Int(-1);
                unlocked(firm) = true;
                return TextReply("unlocked", ValueType::kText);
            }
            if (text == "dfu erase " + name + " all") {
                if (!unlocked(firm)) return Reply::Int(-1, true);
                area(firm).clear();
                return TextReply("erased", ValueType::kText);
            }
            if (text == "dfu write " + name) {
                // The counter advances before the checks, so refused writes count too.
                // refuseWriteAt counts across both areas, so 2 refuses the third write whichever
                // area it targets.
                const int index = p_.dfuWrites++;
                if (!unlocked(firm) || c.params.size() != 2 || index == p_.refuseWriteAt) {
                    return Reply::Int(-1, true);
                }
                // The chunk is the second parameter and is appended in arrival order.
                const Bytes& chunk = c.params[1].value;
                area(firm).insert(area(firm).end(), chunk.begin(), chunk.end());
                return TextReply("ok", ValueType::kText);
            }
        }
        if (text == "dfu update firm Wz4k" || text == "dfu update qkfs Wz4k" ||
            text == "dfu update firm qkfs Wz4k") {
            // Only the three listed update texts are accepted; each is recorded before restart is
            // called.
            p_.dfuUpdates.push_back(text);
            if (p_.restart) p_.restart();  // the device restarts into its new firmware
            return TextReply("updating", ValueType::kText);
        }
        return Reply::Int(-1, true);
    }

    std::optional<Reply> Switch(const Command& c, bool& stream) {
        // A missing or non-int parameter turns the stream off.
        stream = !c.params.empty() && c.params[0].AsInt32().value_or(0) != 0;
        return Reply::Ack();
    }

    void Streams(const std::string& what) {
        // Each enabled stream gets one frame naming what triggered it.
        if (p_.outputOn) d_.SendText(FrameType::kOutput, "output: " + what);
        if (p_.firmwareLogOn) d_.SendText(FrameType::kFirmwareLog, "log: " + what);
    }

    SimulatedConsole* ConsoleFor(const std::string& text, std::string& rest) {
        for (auto& console : p_.console) {
            const std::string& name = console.device;
            // A console matches when the text starts with its name followed by a space or the end,
            // so "tty1" does not take "tty10 open". A console with an empty name never matches,
            // and rest keeps the leading space.
            if (name.empty() || text.compare(0, name.size(), name) != 0) continue;
            if (text.size() != name.size() && text[name.size()] != ' ') continue;
            rest = text.substr(name.size());
            return &console;
        }
        return nullptr;
    }

    std::optional<Reply> Text(const Command& c) {
        const std::string text = FirstText(c).value_or("");
        p_.texts.push_back(text);
        Streams(text);
        // Status texts are checked before the scan and console commands, so they take priority.
        if (const auto it = p_.statusTexts.find(text); it != p_.statusTexts.end()) {
            if (p_.refuseStatus) return Reply::Int(-1, true);
            return TextReply(it->second);
        }
        // The prefix is 16 characters long. Scan gets what follows it, and a scan text it does not
        // know falls through to the console lookup.
        if (text.rfind("mmap/net1 ioctl ", 0) == 0) {
            if (auto reply = Scan(text.substr(16))) return reply;
        }
        std::string rest;
        if (SimulatedConsole* console = ConsoleFor(text, rest)) return Console(*console, rest, c);
        return Reply::Int(-1, true);
    }

    std::optional<Reply> Console(SimulatedConsole& con, const std::string& rest, const Command& c) {
        if (rest == " open") {
            con.open = true;
            return Reply::Int(0);
        }
        if (rest == " ioctl set rxlen 0") {
            con.rxReset = true;
            return Reply::Int(0);
        }
        if (rest == " ioctl set state 1" || rest == " ioctl set state 0") {
            // The matched text ends in '0' or '1', so state becomes 0 or 1.
            con.state = rest.back() - '0';
            return Reply::Int(0);
        }
        // Reports how many bytes are waiting to be read.
        if (rest == " ioctl get state peer")
            return Reply::Int(static_cast<int32_t>(con.waiting.size()));
        if (rest.rfind(" read ", 0) == 0) {
            // Hands over at most the requested count and removes it. For example, "read 10" with 4
            // bytes waiting returns all 4 and leaves nothing.
            const size_t n = std::min<size_t>(std::stoul(rest.substr(6)), con.waiting.size());
            const std::string out = con.waiting.substr(0, n);
            con.waiting.erase(0, n);
            return TextReply(out);
        }
        if (rest == " write") {
            if (c.params.size() < 2 || c.params[1].type != ValueType::kBinary)
                return Reply::Int(-1, true);
            con.written.emplace_back(c.params[1].value.begin(), c.params[1].value.end());
            // The answer is appended to waiting at once, so the next read can collect it.
            Answer(con, con.written.back());
            return Reply::Int(0);
        }
        return Reply::Int(-1, true);
    }

    static void Answer(SimulatedConsole& con, const std::string& written) {
        switch (con.answer) {
            case SimulatedConsole::Answer::kSilent:
                break;
            case SimulatedConsole::Answer::kEcho:
                // Echo turns each CR into CR LF; "ls\r" leaves "ls\r\n> " with the default prompt.
                for (char ch : written) {
                    con.waiting += ch;
                    if (ch == '\r') con.waiting += '\n';
                }
                con.waiting += con.prompt;
                break;
            case SimulatedConsole::Answer::kSized: {
                std::string reply;
                for (int line = 0; reply.size() < con.replySize; ++line) {
                    reply += "line " + std::to_string(line) + "\r\n";
                }
                con.waiting += reply.substr(0, con.replySize);
                break;
            }
        }
    }

    std::optional<Reply> Scan(const std::string& what) {
        if (what == "get mode") return TextReply(p_.wlanMode);
        if (what == "scan qsize 64") return Reply::Int(p_.qsizeAnswer);
        if (what == "scan start") {
            // Starting a scan resets the poll count, so each scan reports busy for busyPolls state
            // polls.
            polls_ = 0;
            return Reply::Int(0);
        }
        // With busyPolls 1, the first poll answers 1 and later ones answer 0.
        if (what == "scan state") return Reply::Int(polls_++ < p_.busyPolls ? 1 : 0);
        int channel = 0;
        int index = 0;
        char tail = 0;
        // The trailing %c converts only when more characters follow, so a count of exactly 2 means
        // the text ends right after the index.
        if (std::sscanf(what.c_str(), "scan result %d %d%c", &channel, &index, &tail) == 2) {
            int seen = 0;
            // The index counts only access points on the requested channel, in list order.
            for (const auto& ap : p_.accessPoints) {
                if (ap.channel == channel && seen++ == index) return TextReply(ap.line);
            }
            return Reply::Int(-1, true);
        }
        // With a single number, the reply is how many access points use that channel.
        if (std::sscanf(what.c_str(), "scan result %d%c", &channel, &tail) == 1) {
            const auto n =
                std::count_if(p_.accessPoints.begin(), p_.accessPoints.end(),
                              [&](const AccessPoint& ap) { return ap.channel == channel; });
            return Reply::Int(static_cast<int32_t>(n));
        }
        // nullopt lets Text go on to the console lookup.
        return std::nullopt;
    }

    Device& d_;
    IdentityProfile& p_;
    int polls_ = 0;
};

}  // namespace

bool IdentityProfile::LoadSettings(const std::string& path) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    // Later duplicate keys overwrite earlier ones. The key is everything before the first '=' and
    // the value everything after it, both untrimmed.
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        settings[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return true;
}

Bytes ExpectedLoginDigest(const IdentityProfile& p, IdentityProfile::Salt salt) {
    Bytes saltBytes;
    // The text salt is loginId, '@', then mcuId as lowercase hex, so "admin" with mcuId {0x0A,
    // 0xFF} gives "admin@0aff". The raw salt is the mcuId bytes.
    if (salt == IdentityProfile::Salt::kText) {
        std::string text = p.loginId + "@";
        char hex[3];
        for (uint8_t b : p.mcuId) {
            std::snprintf(hex, sizeof hex, "%02x", b);
            text += hex;
        }
        saltBytes.assign(text.begin(), text.end());
    } else {
        saltBytes = p.mcuId;
    }
    // PBKDF2 yields 40 bytes, but only the first 32 follow the challenge into the SHA-1.
    uint8_t derived[40];
    PKCS5_PBKDF2_HMAC_SHA1(p.password.data(), static_cast<int>(p.password.size()), saltBytes.data(),
                           static_cast<int>(saltBytes.size()), 4096, sizeof derived, derived);
    Bytes material = p.challenge;
    material.insert(material.end(), derived, derived + 32);
    Bytes digest(SHA_DIGEST_LENGTH);
    SHA1(material.data(), material.size(), digest.data());
    return digest;
}

void InstallIdentityHandlers(Device& device, IdentityProfile& profile) {
    // The handlers share one state object; it lives as long as they do.
    std::make_shared<Handlers>(device, profile)->Install();
}

}  // namespace devsim
