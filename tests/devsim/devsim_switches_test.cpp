// The vexor-devsim program's device switches as a host sees them through the library: who the
// device says it is, the settings block it keeps across a restart, a refused write, the address it
// listens on, and a USB device that asks for a login on every link and restarts its port.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QStringList>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/event_wait.h"
#include "tests/support/peer_process.h"
#include "tests/support/usb_test_ports.h"
#include "vexorlib/include/vexorlib.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kWaitMs = 10000;
// 256 KiB of room handed to GetENVS and EncodeENVS, well above the 0xFFFF upper length the device
// accepts for a block.
constexpr int kBlockBuffer = 256 * 1024;

// Statuses are kept in arrival order in a global because the callback receives only a code. SetUp
// clears it, and waits index into it by position.
std::vector<int> g_status;
void RecordStatus(int code) {
    g_status.push_back(code);
}

std::string g_loginId;
std::string g_loginPassword;
int g_loginsAsked = 0;
// Counts each request so a test can see that a new login was asked for. It copies at most 32
// characters and a terminator into each buffer, cutting longer values short.
void AnswerLogin(char* id, char* password) {
    ++g_loginsAsked;
    std::snprintf(id, 33, "%s", g_loginId.c_str());
    std::snprintf(password, 33, "%s", g_loginPassword.c_str());
}

Bytes Fixture(const std::string& name) {
    return testsupport::ReadWholeFile(std::string(VEXOR_FIXTURE_DIR) + "/" + name);
}

// The first status after `from`, or 0 when none came.
int NextStatus(std::size_t from) {
    // Returns the status at index from, so statuses seen before the caller took its mark are
    // skipped. Returns 0 when none arrives within kWaitMs.
    platform::WaitWhile([&] { return g_status.size() <= from; }, kWaitMs);
    return g_status.size() > from ? g_status[from] : 0;
}

Bytes ReadSettings() {
    Bytes block(kBlockBuffer);
    // A result of zero or below yields an empty block.
    const int n = GetENVS(block.data());
    block.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return block;
}

class DevsimSwitches : public ::testing::Test {
  protected:
    void SetUp() override {
        g_status.clear();
        CallbackDeviceStatus(RecordStatus);
        // The directory name includes the process id, which keeps test binaries running at the
        // same time apart.
        dir_ = std::filesystem::temp_directory_path() /
               ("devsim_switches_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    // Links close first, while the simulator still runs. The callbacks are then unset so a late
    // status cannot land in the next test's g_status, and the simulator is stopped last.
    void TearDown() override {
        if (GetConnectType() == CONNECT_WS) DisconnectWS();
        if (GetConnectType() == CONNECT_USB) CloseUSB();
        CallbackDeviceStatus(nullptr);
        CallbackLogin(nullptr);
        sim_.reset();
        std::filesystem::remove_all(dir_);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Starts `vexor-devsim --serve ws` with `args`; its port.
    int Serve(const QStringList& args) {
        sim_ = std::make_unique<testsupport::PeerProcess>(VEXOR_DEVSIM_PATH,
                                                          QStringList{"--serve", "ws"} + args);
        // The tests treat a port of 0 or less as a failed start and print the program's output.
        return sim_->WaitForPort();
    }

    // Connects and waits for identify to end; the status it ended with.
    int Connect(const char* host, int port) {
        if (GetConnectType() == CONNECT_WS) DisconnectWS();  // what the last link left
        const std::size_t from = g_status.size();
        // -1 means ConnectWS refused at once; otherwise the result is the first status after the
        // mark.
        if (ConnectWS(host, "vexor", port) != 0) return -1;
        return NextStatus(from);
    }

    std::filesystem::path dir_;
    std::unique_ptr<testsupport::PeerProcess> sim_;
};

TEST_F(DevsimSwitches, NetworkDeviceIdentityAndSettingsKeptAcrossARestart) {
    {
        std::ofstream keys(Path("keys.txt"));
        // The file switches IPv6 off; the --setting below switches it back on.
        keys << "# a device with Ethernet only\ninit_net0=1\ninit_net1=0\ninit_ip6=0\n";
    }
    const std::string envsFile = std::string(VEXOR_FIXTURE_DIR) + "/envs_vx200.bin";
    const int port = Serve({"--product", "MGX-7016", "--mac", "00-90-E8-01-02-03", "--settings",
                            QString::fromStdString(Path("keys.txt")), "--setting", "init_ip6=1",
                            "--area", QString::fromStdString("3/2/1=" + envsFile), "--envs-out",
                            QString::fromStdString(Path("saved.bin"))});
    ASSERT_GT(port, 0) << sim_->Output().toStdString();
    ASSERT_EQ(Connect("127.0.0.1", port), DEVSTAT_WS_READY);
    EXPECT_STREQ(GetProductName(), "MGX-7016");
    char mac[32] = "";
    GetMAC(mac, ':');
    // The MAC given with dashes and upper-case letters comes back lower-case, with the separator
    // that was passed in.
    EXPECT_STREQ(mac, "00:90:e8:01:02:03");
    EXPECT_EQ(UsableLAN(), 1);
    EXPECT_EQ(UsableWLAN(), 0);
    EXPECT_EQ(UsableIPv6(), 1) << "a key on the command line wins over the file";

    // A sound block is kept and saved; a damaged one is refused and changes nothing.
    const Bytes original = ReadSettings();
    ASSERT_EQ(original, Fixture("envs_vx200.bin"));
    ENVSInfo record{};
    ASSERT_EQ(DecodeENVS(original.data(), &record), 0);
    std::snprintf(record.comment, sizeof record.comment, "%s", "Saved by the test");
    Bytes edited = original;
    // EncodeENVS gets the full buffer as room. The block is then cut back to its original length,
    // which SetENVS must accept whole.
    edited.resize(kBlockBuffer);
    ASSERT_EQ(EncodeENVS(edited.data(), &record), 0);
    edited.resize(original.size());
    ASSERT_EQ(SetENVS(edited.data()), static_cast<int>(edited.size()));
    EXPECT_EQ(ReadSettings(), edited);
    EXPECT_EQ(testsupport::ReadWholeFile(Path("saved.bin")), edited);

    Bytes damaged = edited;
    // One bit is flipped; the device returns 0, and both its copy and the saved file stay as
    // edited.
    damaged[40] ^= 0x01;
    EXPECT_EQ(SetENVS(damaged.data()), 0);
    EXPECT_EQ(ReadSettings(), edited);
    EXPECT_EQ(testsupport::ReadWholeFile(Path("saved.bin")), edited);

    // The reboot is acknowledged, then the link drops; the restarted device serves the block.
    const std::size_t before = g_status.size();
    EXPECT_EQ(Reboot(100), 1);
    EXPECT_EQ(NextStatus(before), DEVSTAT_WS_CLOSED);
    // The same port works after the restart, and the block read back shows that the write outlived
    // it.
    ASSERT_EQ(Connect("127.0.0.1", port), DEVSTAT_WS_READY);
    EXPECT_EQ(ReadSettings(), edited);
}

TEST_F(DevsimSwitches, RefusedSettingsWriteOnAGivenAddress) {
    const std::string envsFile = std::string(VEXOR_FIXTURE_DIR) + "/envs_vx200.bin";
    const int port = Serve({"--bind", "127.0.0.2", "--refuse-envs", "--area",
                            QString::fromStdString("3/2/1=" + envsFile), "--envs-out",
                            QString::fromStdString(Path("saved.bin"))});
    ASSERT_GT(port, 0) << sim_->Output().toStdString();
    EXPECT_EQ(Connect("127.0.0.1", port), DEVSTAT_WS_CONNECT_FAILED) << "listens only where told";
    ASSERT_EQ(Connect("127.0.0.2", port), DEVSTAT_WS_READY);
    const Bytes block = ReadSettings();
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(SetENVS(block.data()), 0) << "a sound block, refused all the same";
    // With writes refused, the envs-out file is never created.
    EXPECT_FALSE(std::filesystem::exists(Path("saved.bin")));
}

TEST_F(DevsimSwitches, UsbLoginOnEveryLinkAndAPortRestart) {
    constexpr int kPort = 7;
    testsupport::UsbTestPorts ports;
    std::string error;
    // Creates the link for port 7, and the simulator is then started on that link.
    ASSERT_TRUE(ports.Create({kPort}, &error)) << error;
    testsupport::DevsimProcess usb;
    ASSERT_TRUE(usb.Start(
        ports.Link(kPort),
        {"--login", "admin=usb-pass", "--product", "VX-200", "--return-delay", "300"}, &error))
        << error;
    CallbackLogin(AnswerLogin);
    // Sets the credentials that AnswerLogin will hand over, opens the port, and returns the first
    // status after the mark.
    const auto open = [&](const char* password) {
        g_loginId = "admin";
        g_loginPassword = password;
        const std::size_t from = g_status.size();
        EXPECT_EQ(OpenUSB(kPort), 0);
        return NextStatus(from);
    };

    EXPECT_EQ(open("wrong"), DEVSTAT_LOGIN_FAILED);
    // Each open is closed before the next one.
    CloseUSB();
    EXPECT_EQ(open("usb-pass"), DEVSTAT_USB_READY) << usb.Log();
    EXPECT_STREQ(GetProductName(), "VX-200");
    CloseUSB();
    // The count taken before the third open, which must grow even though the previous link logged
    // in with the same password.
    const int asked = g_loginsAsked;
    EXPECT_EQ(open("usb-pass"), DEVSTAT_USB_READY);
    EXPECT_GT(g_loginsAsked, asked) << "every new link logs in again";

    // The reboot is acknowledged, then the port goes away and comes back.
    const std::size_t before = g_status.size();
    EXPECT_EQ(Reboot(100), 1);
    EXPECT_EQ(NextStatus(before), DEVSTAT_USB_REMOVED);
    CloseUSB();
    // WaitWhile runs while the link is missing, so this returns once the restarted port exists
    // again.
    ASSERT_TRUE(
        platform::WaitWhile([&] { return !std::filesystem::exists(ports.Link(kPort)); }, kWaitMs));
    EXPECT_EQ(open("usb-pass"), DEVSTAT_USB_READY) << usb.Log();
    CloseUSB();
    usb.Stop();
}

}  // namespace
