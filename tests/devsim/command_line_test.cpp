/*
 * Tests for ParseCommandLine and ParseAccessPoint. Each test turns an argument list into Options
 * through the Parse helper and checks the fields the switches set. Most tests then parse an empty
 * list to pin the defaults. The last test runs a table of bad argument lists, and each must come
 * back as error text instead of Options.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "tests/devsim/command_line.h"

namespace devsim {
namespace {

// A parse error becomes a non-fatal test failure carrying the parser's text. Default Options are
// returned so the test keeps running and its field checks also fail visibly instead of crashing.
Options Parse(const std::vector<std::string>& args) {
    auto result = ParseCommandLine(args);
    if (auto* problem = std::get_if<std::string>(&result)) ADD_FAILURE() << *problem;
    return std::holds_alternative<Options>(result) ? std::get<Options>(result) : Options{};
}

TEST(DevsimCommandLine, TakesAreasAndFaults) {
    // The second area path keeps its own '=', so only the first '=' separates the area numbers
    // from the path. A "--total-offset" of -1 shows the offset is signed.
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
    // "--close-after 0" must give an optional holding 0. The empty parse checks that this differs
    // from leaving it unset.
    EXPECT_EQ(o.faults.close_after_data_frames, 0u);
    EXPECT_FALSE(o.help);

    const Options none = Parse({});
    EXPECT_TRUE(none.areas.empty());
    EXPECT_FALSE(none.faults.close_after_data_frames.has_value());
    EXPECT_TRUE(Parse({"-h"}).help);
}

TEST(DevsimCommandLine, TakesTheUsbSide) {
    const Options o =
        Parse({"--link", "/tmp/p5", "--bootloader", "--image-out", "img", "--return-delay", "1500",
               "--return-busy", "700", "--drop-image-after", "3000", "--stall-image", "1200",
               "--split-ready", "--refuse-package-open"});
    EXPECT_EQ(o.serial.link, "/tmp/p5");
    EXPECT_TRUE(o.serial.start_in_bootloader);
    EXPECT_EQ(o.serial.image_out, "img");
    EXPECT_EQ(o.serial.return_delay_ms, 1500u);
    EXPECT_EQ(o.serial.return_busy_ms, 700u);
    EXPECT_EQ(o.serial.faults.drop_after_image_bytes, 3000u);
    EXPECT_EQ(o.serial.faults.stall_image_ms, 1200u);
    EXPECT_TRUE(o.serial.faults.split_ready_line);
    EXPECT_TRUE(o.refusePackageOpen);

    const Options none = Parse({});
    EXPECT_TRUE(none.serial.link.empty());
    EXPECT_FALSE(none.serial.start_in_bootloader);
    EXPECT_FALSE(none.refusePackageOpen);
    // 300 is the default given in SerialOptions, which the parser must leave untouched when the
    // switch is absent.
    EXPECT_EQ(none.serial.return_delay_ms, 300u);
}

TEST(DevsimCommandLine, TakesTheNetworkSides) {
    // The "--mcu-id" value is 40 hex digits (38 zeros then "ff"); the table in RefusesBadArguments
    // rejects both a shorter id and a non-hex digit.
    const Options wss = Parse({"--serve",
                               "wss",
                               "--user",
                               "op=pw=1",
                               "--user",
                               "admin=x",
                               "--tag",
                               "vx",
                               "--mcu-id",
                               std::string(38, '0') + "ff",
                               "--alert",
                               "0x28",
                               "--refuse-upgrade",
                               "--split-reply",
                               "20",
                               "--greeting",
                               "hi",
                               "--ws-split",
                               "7",
                               "--ws-coalesce",
                               "--ping-inside",
                               "--close-after-messages",
                               "2",
                               "--cut-after-messages",
                               "3",
                               "--reset-at-message",
                               "4"});
    EXPECT_EQ(wss.serve, Options::Serve::kWss);
    // "op=pw=1" becomes user "op" with password "pw=1", split at the first '=' only.
    EXPECT_EQ(wss.network.psk.users,
              (std::map<std::string, std::string>{{"op", "pw=1"}, {"admin", "x"}}));
    // The hint is the tag, '=', then the MCU id, e.g. "vx=00…ff". With "--no-hint" it is empty,
    // while an empty "--hint" is refused.
    EXPECT_EQ(PskHint(wss.network.psk), "vx=" + std::string(38, '0') + "ff");
    EXPECT_EQ(wss.network.psk.alert, 0x28);
    const WsFaults& f = wss.network.faults;
    EXPECT_TRUE(f.refuse_upgrade && f.coalesce && f.ping_inside_messages);
    EXPECT_EQ(f.reply_split_at, 20u);
    EXPECT_EQ(f.greeting, "hi");
    EXPECT_EQ(f.split_writes_at, 7u);
    EXPECT_EQ(f.close_after_messages, 2u);
    EXPECT_EQ(f.cut_after_messages, 3u);
    EXPECT_EQ(f.reset_at_message, 4u);
    EXPECT_EQ(PskHint(Parse({"--serve", "ws", "--no-hint"}).network.psk), "");

    const Options search =
        Parse({"--search", "--listen", "10.0.0.2", "--listen", "10.0.1.2", "--ready", "/tmp/r",
               "--count", "1000", "--spread", "--malformed", "--answer-twice"});
    EXPECT_TRUE(search.search);
    EXPECT_EQ(search.responder.listen.size(), 2u);
    EXPECT_EQ(search.responder.count, 1000);
    EXPECT_TRUE(search.responder.spread && search.responder.faults && search.responder.duplicate);
}

TEST(DevsimCommandLine, TakesWhoTheDeviceIs) {
    const Options o = Parse({"--product",  "MGX-7016",         "--mac",         "00:90:E8:0a:0B:0c",
                             "--settings", "keys.txt",         "--setting",     "init_ip6=1",
                             "--setting",  "init_net1=",       "--login",       "admin=pw=x",
                             "--envs-out", "/tmp/envs",        "--refuse-envs", "--bind",
                             "127.0.0.2",  "--login-word",     "0x80000001",    "--secrets-out",
                             "/tmp/keep",  "--refuse-secrets", "--console-echo"});
    EXPECT_EQ(o.device.product, "MGX-7016");
    // Mixed-case hex digits give the same six bytes. The loop below shows that dashes or no
    // separators at all parse to the same address.
    EXPECT_EQ(o.device.mac, (std::array<uint8_t, 6>{0x00, 0x90, 0xE8, 0x0A, 0x0B, 0x0C}));
    EXPECT_EQ(o.device.settingsFile, "keys.txt");
    // Settings keep their order, and "init_net1=" keeps an empty value instead of being refused;
    // only a missing '=' or an empty key is refused.
    EXPECT_EQ(o.device.settings, (std::vector<std::pair<std::string, std::string>>{
                                     {"init_ip6", "1"}, {"init_net1", ""}}));
    EXPECT_EQ(o.device.login, (std::pair<std::string, std::string>{"admin", "pw=x"}));
    EXPECT_EQ(o.envsOut, "/tmp/envs");
    EXPECT_TRUE(o.refuseEnvs);
    EXPECT_EQ(o.device.loginWord, 0x80000001u);
    EXPECT_EQ(o.secretsOut, "/tmp/keep");
    EXPECT_TRUE(o.refuseSecrets);
    EXPECT_TRUE(o.device.consoleEcho);
    EXPECT_EQ(o.network.bind_address, htonl(0x7F000002));
    EXPECT_EQ(Parse({"--dfu-version", "1.0"}).dfuVersion, "1.0");
    // An empty DFU version still sets the optional, unlike leaving the switch out.
    EXPECT_EQ(Parse({"--dfu-version", ""}).dfuVersion, "");
    for (const char* mac : {"00-90-e8-0a-0b-0c", "0090e80a0b0c"}) {
        EXPECT_EQ(Parse({"--mac", mac}).device.mac, o.device.mac) << mac;
    }

    const Options none = Parse({});
    EXPECT_TRUE(none.device.product.empty());
    EXPECT_FALSE(none.device.mac || none.device.login || none.refuseEnvs || none.refuseSecrets ||
                 none.dfuVersion);
    EXPECT_EQ(none.device.loginWord, 0u);
    EXPECT_EQ(none.network.bind_address, htonl(INADDR_LOOPBACK));
}

TEST(DevsimCommandLine, TakesTheWlanScan) {
    const Options o = Parse({"--ap", "6,42,3,home & lab", "--ap", "13,-5,0,hex:00414243", "--aps",
                             "aps.txt", "--scan-polls", "3", "--wlan-mode", ""});
    // A plain SSID is sent as the hex of its bytes: "home & lab" becomes 686f6d652026206c6162. A
    // "hex:" SSID passes its digits through. Channel, signal and flags keep their text, e.g. "6 42
    // 3".
    EXPECT_EQ(o.device.accessPoints,
              (std::vector<std::pair<int, std::string>>{{6, "6 42 3 686f6d652026206c6162"},
                                                        {13, "13 -5 0 00414243"}}));
    EXPECT_EQ(o.device.accessPointsFile, "aps.txt");
    EXPECT_EQ(o.device.scanPolls, 3);
    // An empty "--wlan-mode" still sets the optional; per DeviceSwitches, empty mode text means a
    // device without WLAN.
    EXPECT_EQ(o.device.wlanMode, "");
    // Only the first three commas split fields, so the SSID "a,b" stays whole and becomes 612c62.
    EXPECT_EQ(ParseAccessPoint("1,80,1f,a,b")->second, "1 80 1f 612c62") << "commas in the SSID";
    const Options none = Parse({});
    EXPECT_FALSE(none.device.scanPolls || none.device.wlanMode);
    // Refused in turn: channels 0 and 15 (outside 1 to 14), a non-numeric signal, flags "100", an
    // empty SSID, a missing field, an empty hex SSID, an odd number of hex digits, and non-hex
    // digits.
    for (const char* bad : {"0,1,0,x", "15,1,0,x", "1,x,0,x", "1,1,100,x", "1,1,0,", "1,1,0",
                            "1,1,0,hex:", "1,1,0,hex:abc", "1,1,0,hex:zz"}) {
        EXPECT_FALSE(ParseAccessPoint(bad)) << bad;
    }
}

TEST(DevsimCommandLine, TakesTheToolWindowSwitches) {
    const Options o =
        Parse({"--console-reply-size", "4096", "--status-file", "status.txt", "--text-file",
               "texts.txt", "--restart-delay", "2500", "--dfu-out", "/tmp/dfu"});
    EXPECT_EQ(o.consoleReplySize, 4096u);
    EXPECT_EQ(o.statusFile, "status.txt");
    EXPECT_EQ(o.textFile, "texts.txt");
    EXPECT_EQ(o.restartDelayMs, 2500u);
    EXPECT_EQ(o.dfuOut, "/tmp/dfu");
    const Options none = Parse({});
    // A reply size of 0 means the consoles send no fixed-size answer, which is why
    // "--console-reply-size 0" is refused in the bad-argument table.
    EXPECT_EQ(none.consoleReplySize, 0u);
    EXPECT_EQ(none.restartDelayMs, 0u);
    EXPECT_TRUE(none.statusFile.empty() && none.textFile.empty());
}

TEST(DevsimCommandLine, RefusesBadArguments) {
    // Limits in this table include areas only under 3 with a last number below 16, a product name
    // below 32 characters, a login password of 32 characters at most, a hint of 256 characters at
    // most, an alert of 1 to 255, a console reply size of 1 to 1048576, and a restart delay of
    // 600000 at most. A switch without its value, an unknown switch, and a bare word are refused
    // too.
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
        {"--serve", "tcp"},
        {"--user", "nopassword"},
        {"--user", "=pw"},
        {"--hint", std::string(257, 'a')},
        {"--hint", ""},
        {"--mcu-id", "0011"},
        {"--mcu-id", std::string(39, '0') + "g"},
        {"--alert", "0"},
        {"--alert", "256"},
        {"--listen", "10.0.0"},
        {"--search"},
        {"--count", "0"},
        {"--product", ""},
        {"--product", std::string(32, 'P')},
        {"--mac", "00:90:e8:0a:0b"},
        {"--mac", "00:90:e8:0a:0b:0g"},
        {"--mac", "00:90:e8:0a:0b:0c:0d"},
        {"--mac", "0:090:e8:0a:0b:0c"},
        {"--setting", "init_ip6"},
        {"--setting", "=1"},
        {"--login", "admin="},
        {"--login", "admin"},
        {"--login", "admin=" + std::string(33, 'p')},
        {"--envs-out", ""},
        {"--secrets-out", ""},
        {"--login-word", "-1"},
        {"--login-word", "0x100000000"},
        {"--bind", "localhost"},
        {"--ap", "6,40,0,"},
        {"--aps", ""},
        {"--scan-polls", "-1"},
        {"--console-reply-size", "0"},
        {"--console-reply-size", "1048577"},
        {"--status-file", ""},
        {"--text-file", ""},
        {"--dfu-out", ""},
        {"--restart-delay", "600001"},
        {"--frobnicate", "1"},
        {"stray"},
    };
    for (const auto& args : cases) {
        auto result = ParseCommandLine(args);
        // Every case has at least one element, so args[0] is always there. The failure message
        // names the first argument and the list length to tell cases apart.
        EXPECT_TRUE(std::holds_alternative<std::string>(result)) << args[0] << " " << args.size();
    }
}

}  // namespace
}  // namespace devsim
