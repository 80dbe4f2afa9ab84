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
