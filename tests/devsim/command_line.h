// The command line of vexor-devsim.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "tests/devsim/faults.h"

namespace devsim {

struct AreaFile {
    uint8_t sub = 0;
    uint8_t sub2 = 0;
    std::string path;
};

struct Options {
    bool help = false;
    std::vector<AreaFile> areas;
    Faults faults;
};

// Area files larger than this are refused; the library takes no bigger transfer either.
inline constexpr uint64_t kMaxAreaFileSize = 16u << 20;

// Options, or the text of what is wrong with the arguments (argv[0] excluded).
std::variant<Options, std::string> ParseCommandLine(const std::vector<std::string>& args);

std::string HelpText();

}  // namespace devsim
