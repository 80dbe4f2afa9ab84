#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/devsim/command_line.h"

namespace devsim {
namespace {

Options Parse(const std::vector<std::string>& args) {
    auto result = ParseCommandLine(args);
    if (auto* problem = std::get_if<std::string>(&result)) ADD_FAILURE() << *problem;
    return std::holds_alternative<Options>(result) ? std::get<Options>(result) : Options{};
}

TEST(DevsimCommandLine, TakesAreasAndFaults) {
    const Options o = Parse({"--area", "3/2/1=envs.bin", "--area", "3/15/0=/tmp/a=b", "--delay",
                             "40", "--drop", "3", "--duplicate", "2", "--split", "5", "--coalesce",
                             "4", "--error-final", "--total-offset", "-1", "--close-after", "0"});
    ASSERT_EQ(o.areas.size(), 2u);
    EXPECT_EQ(o.areas[0].sub, 2);
    EXPECT_EQ(o.areas[0].sub2, 1);
    EXPECT_EQ(o.areas[0].path, "envs.bin");
    EXPECT_EQ(o.areas[1].sub, 15);
    EXPECT_EQ(o.areas[1].path, "/tmp/a=b");
    EXPECT_EQ(o.faults.delay_ms, 40u);
    EXPECT_EQ(o.faults.drop_nth, 3u);
    EXPECT_EQ(o.faults.duplicate_nth, 2u);
    EXPECT_EQ(o.faults.split_at, 5u);
    EXPECT_EQ(o.faults.coalesce, 4u);
    EXPECT_TRUE(o.faults.error_on_final);
    EXPECT_EQ(o.faults.final_total_offset, -1);
    EXPECT_EQ(o.faults.close_after_data_frames, 0u);
    EXPECT_FALSE(o.help);

    const Options none = Parse({});
    EXPECT_TRUE(none.areas.empty());
    EXPECT_FALSE(none.faults.close_after_data_frames.has_value());
    EXPECT_TRUE(Parse({"-h"}).help);
}

TEST(DevsimCommandLine, TakesTheUsbSide) {
    const Options o = Parse({"--link", "/tmp/p5", "--bootloader", "--image-out", "img",
                             "--return-delay", "1500", "--return-busy", "700", "--drop-image-after",
                             "3000", "--stall-image", "1200", "--split-ready"});
    EXPECT_EQ(o.serial.link, "/tmp/p5");
    EXPECT_TRUE(o.serial.start_in_bootloader);
    EXPECT_EQ(o.serial.image_out, "img");
    EXPECT_EQ(o.serial.return_delay_ms, 1500u);
    EXPECT_EQ(o.serial.return_busy_ms, 700u);
    EXPECT_EQ(o.serial.faults.drop_after_image_bytes, 3000u);
    EXPECT_EQ(o.serial.faults.stall_image_ms, 1200u);
    EXPECT_TRUE(o.serial.faults.split_ready_line);

    const Options none = Parse({});
    EXPECT_TRUE(none.serial.link.empty());
    EXPECT_FALSE(none.serial.start_in_bootloader);
    EXPECT_EQ(none.serial.return_delay_ms, 300u);
}

TEST(DevsimCommandLine, RefusesBadArguments) {
    const std::vector<std::vector<std::string>> cases = {
        {"--area", "4/2/1=x"},
        {"--area", "3/2/16=x"},
        {"--area", "3/2/1="},
        {"--area", "3/2=x"},
        {"--area", "3/2/1x=y"},
        {"--area", "3//1=x"},
        {"--area"},
        {"--delay", "-1"},
        {"--delay", "ten"},
        {"--drop", "0"},
        {"--split", "0"},
        {"--total-offset", "99999999"},
        {"--close-after", "1.5"},
        {"--link", ""},
        {"--return-delay", "x"},
        {"--drop-image-after", "0"},
        {"--stall-image", "0"},
        {"--frobnicate", "1"},
        {"stray"},
    };
    for (const auto& args : cases) {
        auto result = ParseCommandLine(args);
        EXPECT_TRUE(std::holds_alternative<std::string>(result)) << args[0] << " " << args.size();
    }
}

}  // namespace
}  // namespace devsim
