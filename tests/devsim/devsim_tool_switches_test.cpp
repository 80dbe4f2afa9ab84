// The vexor-devsim switches the program's tool windows are tested with, as a host sees them
// through the library: status answers from a file, console replies of a given size, stream
// texts sent on a signal, a link or port dropped on a signal, and a restart that keeps the device
// away for a while.
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/event_wait.h"
#include "tests/support/peer_process.h"
#include "tests/support/usb_test_ports.h"
#include "vexorlib/include/vexorlib.h"

namespace {

constexpr int kWaitMs = 10000;

// One global per library callback, filled in arrival order and cleared by SetUp.
std::vector<int> g_status;
std::vector<std::string> g_output;
std::vector<std::string> g_log;
std::vector<std::string> g_console;

void RecordStatus(int code) {
    g_status.push_back(code);
}
void RecordOutput(const char* text) {
    g_output.emplace_back(text);
}
void RecordLog(const char* text) {
    g_log.emplace_back(text);
}
void RecordConsole(const char* text) {
    g_console.emplace_back(text);
}

// The status at index from, or 0 when none arrives within kWaitMs.
int NextStatus(std::size_t from) {
    platform::WaitWhile([&] { return g_status.size() <= from; }, kWaitMs);
    return g_status.size() > from ? g_status[from] : 0;
}

class DevsimToolSwitches : public ::testing::Test {
  protected:
    void SetUp() override {
        g_status.clear();
        g_output.clear();
        g_log.clear();
        g_console.clear();
        CallbackDeviceStatus(RecordStatus);
        dir_ = std::filesystem::temp_directory_path() /
               ("devsim_tool_switches_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    // The console callback is unset before any link is closed. After that comes the same order as
    // the other fixture: links, status callback, simulator, directory.
    void TearDown() override {
        CallbackConsole(nullptr);
        if (GetConnectType() == CONNECT_WS) DisconnectWS();
        if (GetConnectType() == CONNECT_USB) CloseUSB();
        CallbackDeviceStatus(nullptr);
        sim_.reset();
        std::filesystem::remove_all(dir_);
    }

    // Overwrites the file on each call and returns its path as a QString for the argument list.
    QString Write(const std::string& name, const std::string& content) const {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return QString::fromStdString(path);
    }

    int Serve(const QStringList& args) {
        sim_ = std::make_unique<testsupport::PeerProcess>(VEXOR_DEVSIM_PATH,
                                                          QStringList{"--serve", "ws"} + args);
        return sim_->WaitForPort();
    }
    int Connect(int port) {
        if (GetConnectType() == CONNECT_WS) DisconnectWS();
        const std::size_t from = g_status.size();
        if (ConnectWS("127.0.0.1", "vexor", port) != 0) return -1;
        return NextStatus(from);
    }

    std::filesystem::path dir_;
    std::unique_ptr<testsupport::PeerProcess> sim_;
};

TEST_F(DevsimToolSwitches, StatusAnswersFromAFile) {
    // Lines may end in CRLF or LF, and a # line is a comment. The SSID is UTF-8 text that must
    // come back unchanged.
    const QString status = Write("status.txt",
                                 "# the lab unit\r\nipaddr=192.168.7.20\r\nnetmask=255.255.255.0\n"
                                 "gwaddr=192.168.7.1\nnsaddr=192.168.7.2\nssid=사무실 AP\n"
                                 "uptime=90061000\n");
    // Each pass starts a new simulator, and assigning sim_ in Serve destroys the previous one. The
    // answers must be the same whichever interface is switched on.
    for (const bool lan : {true, false}) {
        SCOPED_TRACE(lan ? "answered on net0" : "answered on net1");
        const int port = Serve({"--status-file", status, "--setting",
                                lan ? "init_net0=1" : "init_net0=0", "--setting", "init_net1=1"});
        ASSERT_GT(port, 0) << sim_->Output().toStdString();
        ASSERT_EQ(Connect(port), DEVSTAT_WS_READY);
        EXPECT_STREQ(GetIPv4(), "192.168.7.20");
        EXPECT_STREQ(GetSubnet(), "255.255.255.0");
        EXPECT_STREQ(GetGateway(), "192.168.7.1");
        EXPECT_STREQ(GetDNS(), "192.168.7.2");
        EXPECT_STREQ(GetSSID(), "사무실 AP");
        // 90061000 ms = 90061 s = 86400 + 3600 + 60 + 1, that is one day, one hour, one minute and
        // one second.
        EXPECT_STREQ(GetUptime(), "1days / 01:01:01");
        DisconnectWS();
    }
}

TEST_F(DevsimToolSwitches, RefusesABadStatusFile) {
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"unknown key", "ipaddress=1.2.3.4\n"},
        {"no value", "ipaddr\n"},
        {"uptime not a number", "uptime=1 day\n"},
        {"negative uptime", "uptime=-5\n"},
        {"value too long", "ssid=" + std::string(256, 'a') + "\n"},
    };
    // Each case rewrites bad.txt and runs the program to its end: exit code 1, no port on standard
    // output, and the file named on standard error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess program;
        program.start(VEXOR_DEVSIM_PATH,
                      {"--serve", "ws", "--status-file", Write("bad.txt", c.content)});
        ASSERT_TRUE(program.waitForFinished(kWaitMs));
        EXPECT_EQ(program.exitCode(), 1);
        EXPECT_TRUE(program.readAllStandardOutput().isEmpty()) << "no port printed";
        EXPECT_TRUE(program.readAllStandardError().contains("bad.txt"));
    }
    // A status file that does not exist also gives exit code 1.
    QProcess missing;
    missing.start(VEXOR_DEVSIM_PATH, {"--serve", "ws", "--status-file", "/nonexistent/status"});
    ASSERT_TRUE(missing.waitForFinished(kWaitMs));
    EXPECT_EQ(missing.exitCode(), 1);
}

// Each write is answered with exactly N bytes of numbered lines, however long the text written.
TEST_F(DevsimToolSwitches, ConsoleRepliesOfAGivenSize) {
    // The loop below allows up to 20 reads to gather the larger replies.
    for (const int size : {1, 100, 3000}) {
        SCOPED_TRACE(size);
        const int port = Serve(
            {"--setting", "vdb_console0_dev=tty", "--console-reply-size", QString::number(size)});
        ASSERT_GT(port, 0) << sim_->Output().toStdString();
        ASSERT_EQ(Connect(port), DEVSTAT_WS_READY);
        // The console callback is set only once the link is ready, and it is unset at the end of
        // each pass.
        CallbackConsole(RecordConsole);
        ASSERT_EQ(ConsoleOpen(0), 1);
        ASSERT_EQ(ConsoleSend(0, "status all\r"), 1);
        std::string reply;
        // A read hands over at most the device's largest console read; read until it is dry.
        for (int reads = 0; reads < 20 && reply.size() < static_cast<size_t>(size); ++reads) {
            // Cleared before each read so that front() holds this read's reply.
            g_console.clear();
            ASSERT_EQ(ConsoleRead(0), 1);
            ASSERT_TRUE(platform::WaitWhile([] { return g_console.empty(); }, kWaitMs));
            reply += g_console.front();
        }
        ASSERT_EQ(reply.size(), static_cast<size_t>(size));
        // Compares at most the first 16 bytes: for size 1 only "l", for larger sizes both first
        // numbered lines with CRLF.
        EXPECT_EQ(reply.substr(0, std::min(size, 16)),
                  std::string("line 0\r\nline 1\r\n").substr(0, std::min(size, 16)));
        // One more read after the reply is complete must hand over an empty text.
        g_console.clear();
        ASSERT_EQ(ConsoleRead(0), 1);
        ASSERT_TRUE(platform::WaitWhile([] { return g_console.empty(); }, kWaitMs));
        EXPECT_EQ(g_console.front(), "") << "nothing more waiting";
        CallbackConsole(nullptr);
        DisconnectWS();
    }
}

// SIGUSR2 sends the file's texts on the streams the host switched on, read anew each time.
TEST_F(DevsimToolSwitches, StreamTextsOnASignal) {
    // Lines starting with "output " go to the output stream and lines starting with "log " to the
    // firmware log. The word and its space are removed and the line end becomes CRLF; other lines
    // are dropped.
    const QString texts = Write("texts.txt", "output 첫 줄 ok\nlog boot done\r\nignored line\n");
    const int port = Serve({"--text-file", texts});
    ASSERT_GT(port, 0) << sim_->Output().toStdString();
    ASSERT_EQ(Connect(port), DEVSTAT_WS_READY);
    ASSERT_EQ(CallbackOutput(RecordOutput), 1);
    sim_->Signal(SIGUSR2);
    ASSERT_TRUE(platform::WaitWhile([] { return g_output.empty(); }, kWaitMs));
    EXPECT_EQ(g_output, std::vector<std::string>{"첫 줄 ok\r\n"});
    EXPECT_TRUE(g_log.empty()) << "the firmware log is off";

    ASSERT_EQ(CallbackFirmwareLog(RecordLog), 1);
    // With the log on, the new file holds only a log line, so the output list, cleared just
    // before, must stay empty.
    Write("texts.txt", "log second\n");
    g_output.clear();
    sim_->Signal(SIGUSR2);
    ASSERT_TRUE(platform::WaitWhile([] { return g_log.empty(); }, kWaitMs));
    EXPECT_EQ(g_log, std::vector<std::string>{"second\r\n"});
    EXPECT_TRUE(g_output.empty());
    CallbackOutput(nullptr);
    CallbackFirmwareLog(nullptr);
}

// SIGUSR1: the network link drops at once and the next connection is served; the USB port
// goes away for good.
TEST_F(DevsimToolSwitches, LinkAndPortDroppedOnASignal) {
    const int port = Serve({});
    ASSERT_GT(port, 0) << sim_->Output().toStdString();
    ASSERT_EQ(Connect(port), DEVSTAT_WS_READY);
    const std::size_t before = g_status.size();
    QElapsedTimer timer;
    // The timer starts before the signal, so the bound covers the whole drop.
    timer.start();
    sim_->Signal(SIGUSR1);
    EXPECT_EQ(NextStatus(before), DEVSTAT_WS_CLOSED);
    EXPECT_LT(timer.elapsed(), 3000) << "noticed at once, not after a time-out";
    // The same simulator serves a new connection: the signal ends the link, not the program.
    EXPECT_EQ(Connect(port), DEVSTAT_WS_READY);
    DisconnectWS();

    constexpr int kPort = 6;
    testsupport::UsbTestPorts ports;
    std::string error;
    ASSERT_TRUE(ports.Create({kPort}, &error)) << error;
    testsupport::DevsimProcess usb;
    ASSERT_TRUE(usb.Start(ports.Link(kPort), {"--product", "VX-200"}, &error)) << error;
    std::size_t from = g_status.size();
    ASSERT_EQ(OpenUSB(kPort), 0);
    ASSERT_EQ(NextStatus(from), DEVSTAT_USB_READY) << usb.Log();
    from = g_status.size();
    usb.Signal(SIGUSR1);
    EXPECT_EQ(NextStatus(from), DEVSTAT_USB_REMOVED);
    // On the USB simulator the same signal removes its port link, which this check shows.
    EXPECT_FALSE(std::filesystem::exists(ports.Link(kPort)));
    CloseUSB();
    usb.Stop();
}

// After a reboot the device refuses connections for the delay, then serves on the same port.
TEST_F(DevsimToolSwitches, ARestartKeepsTheDeviceAwayForTheDelay) {
    constexpr int kDelayMs = 1500;
    const int port = Serve({"--restart-delay", QString::number(kDelayMs)});
    ASSERT_GT(port, 0) << sim_->Output().toStdString();
    ASSERT_EQ(Connect(port), DEVSTAT_WS_READY);
    const std::size_t before = g_status.size();
    // The reboot is acknowledged with 1 before the link closes.
    EXPECT_EQ(Reboot(100), 1);
    EXPECT_EQ(NextStatus(before), DEVSTAT_WS_CLOSED);
    QElapsedTimer away;
    away.start();
    // Connecting right after the close must fail while the delay runs.
    EXPECT_EQ(Connect(port), DEVSTAT_WS_CONNECT_FAILED);
    int result = 0;
    // Retries every 100 ms for up to 10 s. A WaitWhile predicate that never clears just waits its
    // full 100 ms.
    while (away.elapsed() < 10000 && (result = Connect(port)) != DEVSTAT_WS_READY) {
        platform::WaitWhile([] { return true; }, 100);
    }
    EXPECT_EQ(result, DEVSTAT_WS_READY) << sim_->Output().toStdString();
    // 200 ms of slack, because the timer starts only after the close status arrives, which can be
    // later than the start of the delay.
    EXPECT_GE(away.elapsed(), kDelayMs - 200);
}

}  // namespace
