// The device side of identify, login, status queries, the console channels, the streams, the
// reboot and the WLAN scan, installed on a Device as command handlers. Written from the device's
// point of view: the login check is the device's own computation with OpenSSL, and the areas are
// built here byte by byte.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/devsim/device.h"
#include "tests/devsim/secret_blocks.h"

namespace devsim {

struct SimulatedUser {
    std::string name;
    bool loggedIn = false;
    uint32_t word = 0;
};

struct SimulatedConsole {
    std::string device;    // e.g. "tty1"
    bool open = false;     // after "<dev> open"
    bool rxReset = false;  // after "<dev> ioctl set rxlen 0"
    int state = 0;         // "<dev> ioctl set state N"
    std::string waiting;   // what the console has to hand over
    std::vector<std::string> written;
    // What a written text makes the console say: nothing, the text back (each CR a line end)
    // followed by `prompt`, or `replySize` bytes of numbered lines.
    enum class Answer { kSilent, kEcho, kSized } answer = Answer::kSilent;
    std::string prompt = "> ";
    size_t replySize = 0;
};

struct AccessPoint {
    int channel = 1;
    std::string line;  // the result line as the device sends it
};

struct IdentityProfile {
    // Access and login.
    Bytes protocolVersion{1, 3, 0, 0};
    bool accessDenied = false;
    bool loginRequired = false;
    std::string loginId = "admin";
    std::string password = "secret";
    enum class Salt { kText, kRaw } acceptedSalt = Salt::kText;
    bool refuseChallenge = false;
    bool forgetLogin = false;  // keeps asking for a login after accepting one
    Bytes challenge = Bytes(16, 0xC5);

    Bytes mcuId = Bytes(20, 0);
    Bytes mac{0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC};
    std::vector<SimulatedUser> users;
    int32_t bufferSize = 1 << 20;
    Bytes key;
    std::map<std::string, std::string> settings;  // absent keys are answered with an int
    std::string dfuVersion = "2.1";
    // The DFU chain over the network: what each area received, in order, and the updates asked.
    bool refuseUnlock = false;  // unlocks answered with an int
    int refuseWriteAt = -1;     // the write (counted over both areas from 0) given the error flag
    int dfuWrites = 0;
    Bytes dfuQkfs;
    Bytes dfuFirm;
    bool qkfsUnlocked = false;
    bool firmUnlocked = false;
    std::vector<std::string> dfuUpdates;
    // Over USB: the package-area open (5/5/1) is refused, so no package write can start.
    bool refusePackageOpen = false;
    int32_t largestPayload = 1024;
    std::string fileName;
    std::string pkgwareInfo;
    std::string productName;

    // Status.
    int64_t uptimeMs = 0;
    std::map<std::string, std::string> statusTexts;  // text command -> reply text
    bool refuseStatus = false;                       // error flag on the status texts

    // Console channels 0 and 1.
    SimulatedConsole console[2];

    // Streams: while on, every text command is answered after one output frame and one
    // firmware-log frame.
    bool outputOn = false;
    bool firmwareLogOn = false;

    // Application run state (1/5/1) and the switch 2/2/1.
    int32_t runState = 1;
    bool switchStartsApplication = true;
    bool unloaded = false;
    std::vector<int32_t> reboots;
    // Called once a reboot or a DFU update is acknowledged (the harness restarts the link);
    // unset: the device acknowledges and stays.
    std::function<void()> restart;

    // WLAN scan.
    std::string wlanMode = "sta";
    int32_t qsizeAnswer = 0;
    int busyPolls = 1;  // state polls answered "still scanning" before "finished"
    std::vector<AccessPoint> accessPoints;

    // Every text command the device received, in order.
    std::vector<std::string> texts;
    int loginsAccepted = 0;
    // Logins accepted on the current link; a transport that serves one link after another
    // clears it for each new one, so every connection must log in again.
    int linkLogins = 0;
    // Set: the login check uses the password key this store keeps for the user (the entry of
    // `users` named by the login ID) when it has one, instead of `password`.
    const SecretStore* secrets = nullptr;

    // Reads "key=value" lines (blank lines and lines starting with # are skipped).
    bool LoadSettings(const std::string& path);
};

// Installs the handlers on `device`; `profile` must outlive it (or the handlers).
void InstallIdentityHandlers(Device& device, IdentityProfile& profile);

// The digest the device expects: SHA-1 of the challenge and the first 32 bytes of
// PBKDF2-HMAC-SHA1(password, salt, 4096).
Bytes ExpectedLoginDigest(const IdentityProfile& profile, IdentityProfile::Salt salt);

}  // namespace devsim
