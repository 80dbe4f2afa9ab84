// Files that shape what the device shows the program's tool windows: its status answers, and
// stream texts it sends when told to.
#pragma once

#include <string>
#include <vector>

#include "tests/devsim/identity_profile.h"
#include "tests/devsim/wire_format.h"

namespace devsim {

// Reads "KEY=VALUE" lines into the profile's status answers: ipaddr, netmask, gwaddr and nsaddr
// (answered for both adapters), ssid, uptime (milliseconds). Blank lines and lines starting
// with # are skipped. False with `error` set on an unreadable file, an unknown key or a bad
// uptime; the profile is then unchanged.
bool LoadStatusFile(const std::string& path, IdentityProfile& profile, std::string* error);

struct StreamText {
    FrameType type = FrameType::kOutput;
    std::string text;  // as sent, with its CR LF
};

// Lines "output TEXT" and "log TEXT"; others are skipped. False with `error` set when the file
// cannot be read.
bool ReadTextFile(const std::string& path, std::vector<StreamText>* texts, std::string* error);

// Sends the texts whose stream the host has switched on; how many were sent.
size_t SendStreamTexts(Device& device, const IdentityProfile& profile,
                       const std::vector<StreamText>& texts);

}  // namespace devsim
