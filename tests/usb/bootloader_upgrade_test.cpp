/*
 * Tests BootloaderUpgrade, a state machine that runs a bootloader firmware upgrade: it writes
 * commands and data through a BootloaderIo and moves on as reply lines arrive through HandleLine.
 * FakePort supplies the BootloaderIo callbacks and records every write, pause and progress value;
 * it can also make writes fail, fall short or find the port gone. kPathTo replays the replies that
 * bring a fresh run to each state from 0 to 6, so a test can begin at any state. The tests cover a
 * full run, every state against every reply, write retries, short writes and input after the run
 * has ended.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "vexorlib.h"
#include "vexorlib/usb/bootloader_upgrade.h"

namespace {

using vexor::usb::BootloaderIo;
using vexor::usb::BootloaderUpgrade;

// The port side of a run: every write, sleep and progress value, and writes that can fail.
struct FakePort {
    std::vector<std::vector<std::uint8_t>> writes;
    std::vector<unsigned> sleeps;
    std::vector<int> progress;
    int failNextWrites = 0;        // this many writes write nothing
    std::size_t cutNextWrite = 0;  // the next write stops after this many bytes (0: not cut)
    // Returned by the port-present callback; false makes the run see the port as gone.
    bool up = true;

    // The callbacks given here write, report whether the port is up, sleep and report progress. A
    // failing write returns 0 and records nothing. A cut write records and returns only its first
    // cutNextWrite bytes, and std::exchange clears the cut so it affects a single write.
    BootloaderIo Io() {
        return {[this](std::span<const std::uint8_t> b) -> std::size_t {
                    if (failNextWrites > 0) {
                        --failNextWrites;
                        return 0;
                    }
                    std::size_t n = b.size();
                    if (cutNextWrite != 0) n = std::min(n, std::exchange(cutNextWrite, 0));
                    writes.emplace_back(b.begin(), b.begin() + static_cast<long>(n));
                    return n;
                },
                [this] { return up; }, [this](unsigned ms) { sleeps.push_back(ms); },
                [this](int done) { progress.push_back(done); }};
    }
    // Text reads a write as characters for the command checks; at() throws when that write doesn't
    // exist.
    std::string Text(std::size_t i) const { return {writes.at(i).begin(), writes.at(i).end()}; }
    std::vector<std::size_t> Sizes() const {
        std::vector<std::size_t> s;
        for (const auto& w : writes) s.push_back(w.size());
        return s;
    }
};

std::vector<std::uint8_t> Firmware(std::size_t n) {
    std::vector<std::uint8_t> f(n);
    // Byte i is i*31+7 taken modulo 256, so bytes 0, 1 and 2 are 7, 38 and 69.
    for (std::size_t i = 0; i < n; ++i) f[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return f;
}

// The replies that lead a run from its start to `state`.
const std::vector<std::string> kPathTo[] = {
    {},
    {"201 Send Firmware\r\n"},
    {"201 Send Firmware\r\n", "202 Test OK\r\n"},
    {"201 Send Firmware\r\n", "202 Test OK\r\n", "200 Command OK\r\n"},
    {"201 Send Firmware\r\n", "202 Test OK\r\n", "200 Command OK\r\n", "200 Command OK\r\n"},
    {"201 Send Firmware\r\n", "202 Test OK\r\n", "200 Command OK\r\n", "200 Command OK\r\n",
     "200 Command OK\r\n"},
    {"201 Send Firmware\r\n", "202 Test OK\r\n", "200 Command OK\r\n", "200 Command OK\r\n",
     "200 Command OK\r\n", "204 CRC OK\r\n"},
};

// Drives a 10000-byte image from Start through every state to a clean end; Start's second
// argument, 3000, is added to each progress value.
TEST(BootloaderUpgrade, RunsAWholeUpgrade) {
    FakePort port;
    BootloaderUpgrade run(port.Io());
    const auto firmware = Firmware(10000);
    ASSERT_TRUE(run.Start(firmware, 3000));
    for (const auto& line : kPathTo[5]) run.HandleLine(line);
    // In state 5 this reply sends the image, and the run stays in state 5 until 204 CRC OK
    // arrives.
    run.HandleLine("201 Send Firmware\r\n");
    EXPECT_TRUE(run.running());
    run.HandleLine("204 CRC OK\r\n");
    run.HandleLine("200 Command OK\r\n");
    EXPECT_FALSE(run.running());
    EXPECT_EQ(run.lastError(), 0);

    // Eleven writes: tf 0, the 512-byte test block, the uf, ef, uf and pf commands, three image
    // chunks, then bf and jf.
    ASSERT_EQ(port.writes.size(), 11u);
    EXPECT_EQ(port.Text(0), "tf 0\r");
    EXPECT_EQ(port.writes[1], std::vector<std::uint8_t>(firmware.begin(), firmware.begin() + 512));
    EXPECT_EQ(port.Text(2), "uf Kq7u\r");
    EXPECT_EQ(port.Text(3), "ef Zx3e\r");
    EXPECT_EQ(port.Text(4), "uf Kq7u\r");
    EXPECT_EQ(port.Text(5), "pf Wm9p\r");
    // The image goes out in chunks of at most 4096 bytes: 10000 = 4096 + 4096 + 1808.
    EXPECT_EQ((std::vector<std::size_t>{port.writes[6].size(), port.writes[7].size(),
                                        port.writes[8].size()}),
              (std::vector<std::size_t>{4096, 4096, 1808}));
    std::vector<std::uint8_t> image;
    for (int i = 6; i <= 8; ++i)
        image.insert(image.end(), port.writes[i].begin(), port.writes[i].end());
    EXPECT_EQ(image, firmware);
    EXPECT_EQ(port.Text(9), "bf 400 MXBEACON UPGRADE\r");
    EXPECT_EQ(port.writes[9].size(), 24u);
    EXPECT_EQ(port.Text(10), "jf 10\r");
    // The only pause in the whole run is one of 1000 ms.
    EXPECT_EQ(port.sleeps, std::vector<unsigned>{1000});
    // Progress reports the image bytes written so far plus the start offset, once per chunk.
    EXPECT_EQ(port.progress, (std::vector<int>{3000 + 4096, 3000 + 8192, 3000 + 10000}));
}

// Every state from 0 to 6 meets each known reply, and then each unknown or error line. A 204 CRC
// OK sends bf and moves to state 6 from any state; other replies act only in their own state and
// are ignored elsewhere.
TEST(BootloaderUpgrade, EveryStateAgainstEveryLine) {
    constexpr const char* kImage = "<image>";
    constexpr const char* kBlock = "<block>";
    struct Row {
        int state;
        const char* line;
        const char* writes;  // what goes out: a text, kImage, kBlock or "" for nothing
        int next;
        int error;  // the run's last error once the line is handled; 1: still running
    };
    // clang-format off
    const Row rows[] = {
        {0, "201 Send Firmware", kBlock, 1, 1},
        {0, "202 Test OK", "", 0, 1},
        {0, "200 Command OK", "", 0, 1},
        {0, "204 CRC OK", "bf 400 MXBEACON UPGRADE\r", 6, 1},
        {1, "201 Send Firmware", "", 1, 1},
        {1, "202 Test OK", "uf Kq7u\r", 2, 1},
        {1, "200 Command OK", "", 1, 1},
        {1, "204 CRC OK", "bf 400 MXBEACON UPGRADE\r", 6, 1},
        {2, "201 Send Firmware", "", 2, 1},
        {2, "202 Test OK", "", 2, 1},
        {2, "200 Command OK", "ef Zx3e\r", 3, 1},
        {2, "204 CRC OK", "bf 400 MXBEACON UPGRADE\r", 6, 1},
        {3, "201 Send Firmware", "", 3, 1},
        {3, "202 Test OK", "", 3, 1},
        {3, "200 Command OK", "uf Kq7u\r", 4, 1},
        {3, "204 CRC OK", "bf 400 MXBEACON UPGRADE\r", 6, 1},
        {4, "201 Send Firmware", "", 4, 1},
        {4, "202 Test OK", "", 4, 1},
        {4, "200 Command OK", "pf Wm9p\r", 5, 1},
        {4, "204 CRC OK", "bf 400 MXBEACON UPGRADE\r", 6, 1},
        {5, "201 Send Firmware", kImage, 5, 1},
        {5, "202 Test OK", "", 5, 1},
        {5, "200 Command OK", "", 5, 1},
        {5, "204 CRC OK", "bf 400 MXBEACON UPGRADE\r", 6, 1},
        {6, "201 Send Firmware", "", 6, 1},
        {6, "202 Test OK", "", 6, 1},
        {6, "200 Command OK", "jf 10\r", 6, 0},
        {6, "204 CRC OK", "bf 400 MXBEACON UPGRADE\r", 6, 1},
    };
    // clang-format on
    const auto firmware = Firmware(5000);
    // Each check starts a fresh run on a fresh port and replays kPathTo to reach the state. It
    // then joins the bytes written for that one line, so chunked image writes compare as a single
    // buffer.
    auto check = [&](int state, const std::string& line, const std::string& expected, int next,
                     int error) {
        FakePort port;
        BootloaderUpgrade run(port.Io());
        ASSERT_TRUE(run.Start(firmware, 0));
        for (const auto& l : kPathTo[state]) run.HandleLine(l);
        ASSERT_EQ(run.state(), state);
        const std::size_t before = port.writes.size();
        run.HandleLine(line + "\r\n");
        std::string out;
        std::vector<std::uint8_t> raw;
        for (std::size_t i = before; i < port.writes.size(); ++i) {
            raw.insert(raw.end(), port.writes[i].begin(), port.writes[i].end());
        }
        out.assign(raw.begin(), raw.end());
        const std::string where = "state " + std::to_string(state) + ", line " + line;
        if (expected == kImage) {
            EXPECT_EQ(raw, firmware) << where;
        } else if (expected == kBlock) {
            EXPECT_EQ(raw, std::vector<std::uint8_t>(firmware.begin(), firmware.begin() + 512))
                << where;
        } else {
            EXPECT_EQ(out, expected) << where;
        }
        EXPECT_EQ(run.state(), next) << where;
        EXPECT_EQ(run.running(), error == 1) << where;
        if (error != 1) {
            EXPECT_EQ(run.lastError(), error) << where;
        }
    };
    for (const auto& r : rows) check(r.state, r.line, r.writes, r.next, r.error);
    // Lines starting with 30, even a bare "30" or "309", end the run with LIBERR_TRANSFER; every
    // other unknown line, the empty one included, is ignored. Either way the state stays the same
    // and nothing is written.
    for (int state = 0; state <= 6; ++state) {
        for (const char* line : {"301 Flash Error", "30", "309", "100 Ready", "2", "Hello", ""}) {
            const bool error = std::string(line).rfind("30", 0) == 0;
            check(state, line, "", state, error ? LIBERR_TRANSFER : 1);
        }
    }
}

// Each failed write of an image block is followed by a 10 ms pause and a retry. Eleven failures in
// a row still succeed; a twelfth ends the run with LIBERR_TRANSFER after eleven pauses.
TEST(BootloaderUpgrade, ImageWritesThatFailAreRetried) {
    struct Case {
        const char* name;
        int failures;  // writes of the first image block that write nothing
        int error;     // 1: the run goes on
        std::size_t sleeps;
    };
    const Case cases[] = {
        {"three failures", 3, 1, 3},
        {"eleven failures", 11, 1, 11},
        {"twelve failures", 12, LIBERR_TRANSFER, 11},
    };
    for (const auto& c : cases) {
        FakePort port;
        BootloaderUpgrade run(port.Io());
        const auto firmware = Firmware(6000);
        ASSERT_TRUE(run.Start(firmware, 0));
        for (const auto& l : kPathTo[5]) run.HandleLine(l);
        // Cleared so that only pauses from the image writes are compared.
        port.sleeps.clear();
        port.failNextWrites = c.failures;
        run.HandleLine("201 Send Firmware\n");
        EXPECT_EQ(run.running(), c.error == 1) << c.name;
        if (c.error != 1) {
            EXPECT_EQ(run.lastError(), c.error) << c.name;
        }
        EXPECT_EQ(port.sleeps, std::vector<unsigned>(c.sleeps, 10)) << c.name;
        if (c.error == 1) {
            EXPECT_EQ(port.progress, (std::vector<int>{4096, 6000})) << c.name;
        }
    }
}

// A write that takes 1000 bytes of the first 4096-byte chunk is followed by one for the other 4000
// bytes. Progress counts what was actually written: 1000, then 5000.
TEST(BootloaderUpgrade, AWriteCutShortContinuesWithTheRest) {
    FakePort port;
    BootloaderUpgrade run(port.Io());
    const auto firmware = Firmware(5000);
    ASSERT_TRUE(run.Start(firmware, 0));
    for (const auto& l : kPathTo[5]) run.HandleLine(l);
    const std::size_t before = port.writes.size();
    port.cutNextWrite = 1000;
    run.HandleLine("201 Send Firmware\n");
    std::vector<std::uint8_t> image;
    for (std::size_t i = before; i < port.writes.size(); ++i) {
        image.insert(image.end(), port.writes[i].begin(), port.writes[i].end());
    }
    EXPECT_EQ(image, firmware);
    EXPECT_EQ(port.progress, (std::vector<int>{1000, 5000}));
}

// With the port reported gone, sending the image ends the run with LIBERR_TRANSFER.
TEST(BootloaderUpgrade, PortGoneDuringTheImage) {
    FakePort port;
    BootloaderUpgrade run(port.Io());
    ASSERT_TRUE(run.Start(Firmware(9000), 0));
    for (const auto& l : kPathTo[5]) run.HandleLine(l);
    port.up = false;
    run.HandleLine("201 Send Firmware\n");
    EXPECT_FALSE(run.running());
    EXPECT_EQ(run.lastError(), LIBERR_TRANSFER);
}

// A single failed write makes Start fail with LIBERR_SEND, so the command that opens the run gets
// no retry.
TEST(BootloaderUpgrade, StartThatCannotWrite) {
    FakePort port;
    port.failNextWrites = 1;
    BootloaderUpgrade run(port.Io());
    EXPECT_FALSE(run.Start(Firmware(100), 0));
    EXPECT_FALSE(run.running());
    EXPECT_EQ(run.lastError(), LIBERR_SEND);
}

// The test block stays 512 bytes long: a 100-byte firmware is sent followed by 412 zero bytes.
TEST(BootloaderUpgrade, ShortFirmwareSendsAZeroPaddedTestBlock) {
    FakePort port;
    BootloaderUpgrade run(port.Io());
    const auto firmware = Firmware(100);
    ASSERT_TRUE(run.Start(firmware, 0));
    run.HandleLine("201 Send Firmware\n");
    std::vector<std::uint8_t> block = firmware;
    block.resize(512, 0);
    EXPECT_EQ(port.writes.back(), block);
}

// Once a run has ended, by an error reply or by Abandon, later lines write nothing and a later
// Abandon leaves the first error in place.
TEST(BootloaderUpgrade, NothingHappensAfterTheRunEnded) {
    for (const char* ending : {"301 Erase failed\n", "<limit>"}) {
        FakePort port;
        BootloaderUpgrade run(port.Io());
        ASSERT_TRUE(run.Start(Firmware(100), 0));
        for (const auto& l : kPathTo[3]) run.HandleLine(l);
        if (std::string(ending) == "<limit>") {
            run.Abandon(LIBERR_TIMEOUT);
            EXPECT_EQ(run.lastError(), LIBERR_TIMEOUT);
        } else {
            run.HandleLine(ending);
            EXPECT_EQ(run.lastError(), LIBERR_TRANSFER);
        }
        const std::size_t before = port.writes.size();
        run.HandleLine("200 Command OK\n");
        run.HandleLine("204 CRC OK\n");
        EXPECT_EQ(port.writes.size(), before) << ending;
        run.Abandon(LIBERR_TIMEOUT);  // changes nothing once ended
        EXPECT_EQ(run.lastError(),
                  std::string(ending) == "<limit>" ? LIBERR_TIMEOUT : LIBERR_TRANSFER);
    }
}

}  // namespace
