// Package changes over the network: the library's DFU chain against the simulated device on
// loopback, which reassembles what it was sent; and the refusals that come before anything is
// sent, on a session joined to the simulator in memory.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryFile>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/event_wait.h"
#include "tests/devsim/ws_server.h"
#include "tests/firmware/package_fixture.h"
#include "tests/identify/identified_device.h"
#include "vexorlib/session/wnd_main.h"

namespace vexor {
namespace {

using fixture::Bytes;

constexpr int kWaitMs = 10000;
constexpr char kPassword[] = "s3cret";
constexpr char kProduct[] = "ABC,1.0.2,x";

std::vector<int> g_progress;
void RecordProgress(int done) {
    g_progress.push_back(done);
}

struct PackageFile {
    Bytes package;
    Bytes firmware;
    Bytes file;
};

// One package section of `packageUnits` KiB and one firmware section of `firmwareUnits` * 16
// bytes, in that order.
PackageFile MakeFile(unsigned packageUnits, unsigned firmwareUnits, bool withFirmware = true) {
    fixture::PackageSpec p;
    p.units = packageUnits;
    p.info = kProduct;
    fixture::FirmwareSpec f;
    f.bodyUnits = firmwareUnits;
    PackageFile out;
    out.package = fixture::BuildPackage(p, nullptr).bytes;
    out.file = out.package;
    if (withFirmware) {
        out.firmware = fixture::BuildFirmware(f, nullptr).bytes;
        out.file.insert(out.file.end(), out.firmware.begin(), out.firmware.end());
    }
    return out;
}

class PkgwareOverNetwork : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { g_progress.clear(); }
    void TearDown() override {
        session.Disconnect();
        session.SecureTeardown();
        session.setConnectType(CONNECT_NONE);
        session.setReady(false);
        if (server) server->Stop();
    }
    bool secure() const { return GetParam(); }

    devsim::IdentityProfile& MakeDevice() {
        devsim::WsServerConfig config;
        config.tls = secure();
        config.psk.users = {{"admin", kPassword}};
        server = std::make_unique<devsim::WsServer>(config);
        auto& profile = server->identity();
        profile.mcuId.assign(config.psk.mcu_id.begin(), config.psk.mcu_id.end());
        profile.password = kPassword;
        profile.pkgwareInfo = kProduct;
        profile.largestPayload = 128;  // console reads of 120
        return profile;
    }
    // Starts the device and connects; true once identify has finished.
    bool Connect() {
        // The information areas are built from the profile as it now stands.
        devsim::InstallIdentityHandlers(server->device(), server->identity());
        std::string error;
        if (!server->Start(&error)) {
            ADD_FAILURE() << error;
            return false;
        }
        const int port = server->port();
        const int result = secure()
                               ? session.ConnectWSS("127.0.0.1", "vexor", port, "admin", kPassword)
                               : session.ConnectWS("127.0.0.1", "vexor", port);
        if (result != 0) return false;
        platform::WaitWhile([&] { return !session.ready(); }, kWaitMs);
        return session.ready();
    }
    int Change(const Bytes& file) {
        session.callbacks().progress = RecordProgress;
        const int result = session.ChangePkgware(file);
        EXPECT_EQ(session.callbacks().progress, nullptr);
        return result;
    }
    // Waits until the device has answered every text the session sent (the update's go out
    // after the call returns), then stops it so that its state may be read.
    void Settle() {
        EXPECT_TRUE(platform::WaitWhile([&] { return session.unansweredTexts() != 0; }, kWaitMs))
            << "the device left texts unanswered";
        server->Stop();
    }

    CWndMain session;
    std::unique_ptr<devsim::WsServer> server;
};

TEST_P(PkgwareOverNetwork, SendsBothSectionsInChunksWithProgress) {
    // 2048 bytes of package and 992 of firmware in chunks of 120: 18 and 9 writes.
    auto& profile = MakeDevice();
    profile.dfuVersion = "1.2";
    ASSERT_TRUE(Connect());
    const auto file = MakeFile(2, 62);
    ASSERT_EQ(file.firmware.size(), 992u);
    EXPECT_EQ(Change(file.file), CHANGE_OK);
    Settle();
    EXPECT_EQ(profile.dfuQkfs, file.package);
    EXPECT_EQ(profile.dfuFirm, file.firmware);
    EXPECT_EQ(profile.dfuWrites, 18 + 9);
    ASSERT_EQ(g_progress.size(), 27u);
    EXPECT_EQ(g_progress[16], 17 * 120);
    EXPECT_EQ(g_progress[17], 2048);
    EXPECT_EQ(g_progress[18], 2048 + 120);
    EXPECT_EQ(g_progress.back(), 3040);
    EXPECT_EQ(profile.dfuUpdates, std::vector<std::string>{"dfu update firm qkfs Wz4k"});
}

INSTANTIATE_TEST_SUITE_P(Transports, PkgwareOverNetwork, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Wss" : "Ws"; });

// The rest runs over plain WebSocket only: the chain does not depend on the transport.
class PkgwareDfuChain : public PkgwareOverNetwork {};

TEST_P(PkgwareDfuChain, DfuVersionChoosesTheUpdate) {
    struct Case {
        const char* version;
        int result;
        std::vector<std::string> updates;
    };
    const Case cases[] = {
        {"", CHANGE_PACKAGE_FAILED, {}},
        {"1.0", CHANGE_PACKAGE_FAILED, {}},
        {"1.1", CHANGE_OK, {"dfu update firm Wz4k", "dfu update qkfs Wz4k"}},
        {"1.10", CHANGE_OK, {"dfu update firm qkfs Wz4k"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        auto& profile = MakeDevice();
        profile.dfuVersion = c.version;
        ASSERT_TRUE(Connect());
        const auto file = MakeFile(1, 8);
        EXPECT_EQ(Change(file.file), c.result);
        Settle();
        EXPECT_EQ(profile.dfuUpdates, c.updates);
        EXPECT_EQ(profile.dfuWrites, c.result == CHANGE_OK ? 9 + 2 : 0);
        TearDown();
    }
}

TEST_P(PkgwareDfuChain, RefusalsFailTheChangeWithoutAnUpdate) {
    struct Case {
        const char* what;
        bool refuseUnlock;
        int refuseWriteAt;
        int result;
        int error;
    };
    const Case cases[] = {
        {"unlock", true, -1, CHANGE_PACKAGE_FAILED, LIBERR_SEND},
        {"package write", false, 3, CHANGE_PACKAGE_FAILED, LIBERR_TRANSFER},
        {"firmware write", false, 9 + 1, CHANGE_FIRMWARE_FAILED, LIBERR_TRANSFER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& profile = MakeDevice();
        profile.dfuVersion = "2.1";
        profile.refuseUnlock = c.refuseUnlock;
        profile.refuseWriteAt = c.refuseWriteAt;
        ASSERT_TRUE(Connect());
        EXPECT_EQ(Change(MakeFile(1, 8).file), c.result);
        EXPECT_EQ(session.lastError(), c.error);
        Settle();
        EXPECT_TRUE(profile.dfuUpdates.empty());
        // Nothing is written after the refused chunk.
        EXPECT_EQ(profile.dfuWrites, c.refuseWriteAt < 0 ? 0 : c.refuseWriteAt + 1);
        TearDown();
    }
}

TEST_P(PkgwareDfuChain, FilesThatCannotBeSentSendNothing) {
    auto& profile = MakeDevice();
    ASSERT_TRUE(Connect());
    EXPECT_EQ(Change(MakeFile(1, 8, false).file), CHANGE_FIRMWARE_FAILED);
    EXPECT_EQ(Change(MakeFile(1, 8).firmware), CHANGE_PACKAGE_FAILED);
    EXPECT_EQ(Change(Bytes(64, 0x11)), CHANGE_PACKAGE_FAILED);
    Settle();
    EXPECT_EQ(profile.dfuWrites, 0);
    EXPECT_TRUE(profile.dfuQkfs.empty());
}

TEST_P(PkgwareDfuChain, LargeConsoleReadsGiveChunksOf896) {
    auto& profile = MakeDevice();
    profile.largestPayload = 1024;  // console reads of 1016
    ASSERT_TRUE(Connect());
    const auto file = MakeFile(2, 62);
    EXPECT_EQ(Change(file.file), CHANGE_OK);
    Settle();
    ASSERT_GE(g_progress.size(), 2u);
    EXPECT_EQ(g_progress[0], 896);
    EXPECT_EQ(g_progress[1], 1792);
    EXPECT_EQ(profile.dfuQkfs, file.package);
    EXPECT_EQ(profile.dfuFirm, file.firmware);
}

INSTANTIATE_TEST_SUITE_P(Ws, PkgwareDfuChain, ::testing::Values(false));

TEST(DfuVersionNumber, EachPartIsTwoDigits) {
    const std::pair<const char*, int> cases[] = {
        {"", 0},  {"1.0", 100}, {"1.1", 101},    {"1.2", 102}, {"1.10", 110},    {"2.1", 201},
        {"1", 1}, {"1.x", 0},   {"1.100", 1100}, {"-1.2", 0},  {"1.2.3.4.5", 0},
    };
    for (const auto& [text, number] : cases) {
        EXPECT_EQ(CWndMain::DfuVersionNumber(text), number) << text;
    }
}

TEST(PkgwareExport, NotConnectedClearsTheCallback) {
    const auto file = MakeFile(1, 8);
    EXPECT_EQ(ChangePkgware(file.file.data(), static_cast<int>(file.file.size()), RecordProgress),
              CHANGE_NOT_CONNECTED);
    EXPECT_EQ(ChangePkgware(nullptr, 0, RecordProgress), CHANGE_PACKAGE_FAILED);
}

// A package section longer than the transfer buffer may ever grow to. (A firmware section's
// header cannot describe one: its two 16-byte unit counts reach about 2 MiB.) The section really
// is that long, read from a file mapped read-only as the program maps what the user picked.
TEST(PkgwareTransferCapacity, OversizedPackageIsRefusedBeforeAnythingIsSent) {
    fixture::PackageSpec p;
    p.units = CWndMain::kTransferCap / 1024 + 1;
    p.info = kProduct;
    QTemporaryFile temp;
    ASSERT_TRUE(temp.open());
    {
        Bytes file = fixture::BuildPackage(p, nullptr).bytes;
        const Bytes firmware = fixture::BuildFirmware({}, nullptr).bytes;
        file.insert(file.end(), firmware.begin(), firmware.end());
        ASSERT_EQ(temp.write(reinterpret_cast<const char*>(file.data()),
                             static_cast<qint64>(file.size())),
                  static_cast<qint64>(file.size()));
        ASSERT_TRUE(temp.flush());
    }
    QFile readOnly(temp.fileName());
    ASSERT_TRUE(readOnly.open(QIODevice::ReadOnly));
    const uchar* mapped = readOnly.map(0, readOnly.size());
    ASSERT_NE(mapped, nullptr);
    const std::span<const std::uint8_t> file(mapped, static_cast<std::size_t>(readOnly.size()));

    auto profile = testsupport::StandardProfile();
    profile.pkgwareInfo = kProduct;
    testsupport::IdentifiedDevice device(profile);
    ASSERT_TRUE(device.Identify(CONNECT_WS));
    CWndMain& session = device.session;
    for (const int type : {CONNECT_WS, CONNECT_WSS, CONNECT_USB}) {
        SCOPED_TRACE(type);
        session.setConnectType(type);
        device.link.sent.clear();
        g_progress.clear();
        session.callbacks().progress = RecordProgress;
        EXPECT_EQ(session.ChangePkgware(file), CHANGE_PACKAGE_FAILED);
        EXPECT_EQ(session.lastError(), LIBERR_TRANSFER);
        EXPECT_EQ(session.callbacks().progress, nullptr);
        EXPECT_TRUE(g_progress.empty());
        EXPECT_TRUE(device.link.sent.empty());
    }
    EXPECT_EQ(device.profile.dfuWrites, 0);
    EXPECT_TRUE(device.profile.dfuQkfs.empty());
}

}  // namespace
}  // namespace vexor
