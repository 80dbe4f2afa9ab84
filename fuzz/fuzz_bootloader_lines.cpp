// Bootloader replies from outside: the line reader and the upgrade run it drives, and the probe
// classification of the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vexorlib/usb/bootloader_lines.h"
#include "vexorlib/usb/bootloader_upgrade.h"
#include "vexorlib/usb/usb_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexor::usb;
    if (size < 2) return 0;
    // The first two bytes size the firmware, so that image writes of every shape happen.
    const std::size_t firmwareSize = (std::size_t{data[0]} << 8 | data[1]) % 20000;
    const std::vector<std::uint8_t> firmware(firmwareSize, 0xA5);
    const std::span<const std::uint8_t> input(data + 2, size - 2);

    std::size_t writeCount = 0;
    BootloaderUpgrade run({[&](std::span<const std::uint8_t> b) {
                               // Every seventh write fails, to reach the retries.
                               return ++writeCount % 7 == 0 ? std::size_t{0} : b.size();
                           },
                           [] { return true; }, [](unsigned) {}, [](int) {}});
    run.Start(firmware, 100);
    BootloaderLineReader reader;
    // Fed in pieces of varying sizes, as reads would give them.
    for (std::size_t pos = 0, step = 1; pos < input.size(); pos += step, step = step * 3 % 17 + 1) {
        reader.Feed(input.subspan(pos, std::min(step, input.size() - pos)),
                    [&](std::string_view line) { run.HandleLine(line); });
    }

    UsbProbe probe([n = 0u]() mutable { return n++; });
    probe.Start();
    probe.NextProbe();
    for (std::size_t pos = 0; pos < input.size() && probe.probing(); pos += 3) {
        probe.Feed(input.subspan(pos, std::min<std::size_t>(3, input.size() - pos)));
    }
    return 0;
}
