// The host route: the address checks, the adapter's subnets, and a device outside the adapter's
// subnet reached through the library's on-link connect, in network namespaces made here.
#include "app/host_route.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/event_wait.h"
#include "tests/support/peer_process.h"
#include "vexorlib.h"

namespace {

// As the cases show, the rules are: exactly four fields, each of 1 to 3 decimal digits (leading
// zeros allowed) and at most 255. No sign, no space and no trailing newline is accepted, and
// neither is an empty string.
TEST(HostRoute, DottedQuadIsExactlyFourDecimalNumbers) {
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"192.168.0.10", 1},
        {"0.0.0.0", 1},
        {"255.255.255.255", 1},
        {"010.001.0.9", 1},
        {"1.2.3.4.5", 0},
        {" 1.2.3.4", 0},
        {"1.2.3.4 ", 0},
        {"1.2.3.256", 0},
        {"1.2.3.1000", 0},
        {"1.2.3.0004", 0},
        {"1.2.3.a", 0},
        {"a.b.c.d", 0},
        {"1.2.3", 0},
        {"1.2.3.", 0},
        {"1.2..3", 0},
        {".1.2.3", 0},
        {"+1.2.3.4", 0},
        {"-1.2.3.4", 0},
        {"", 0},
        {"1.2.3.4\n", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsDottedQuad(c.text), c.expected) << '"' << c.text << '"';
    }
    EXPECT_EQ(IsDottedQuad(nullptr), 0);

    // The bytes start at 9 so the test can see what each parse writes. The successful parse writes
    // the four fields, and the failed one leaves the bytes at zero.
    std::uint8_t bytes[4] = {9, 9, 9, 9};
    EXPECT_EQ(ParseIPv4Bytes("192.168.0.10", bytes), 1);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 4),
              (std::vector<std::uint8_t>{192, 168, 0, 10}));
    EXPECT_EQ(ParseIPv4Bytes("1.2.3.4.5", bytes), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 4), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(HostRoute, SubnetHoldsOnlyTheAddressesBetweenNetworkAndBroadcast) {
    const struct {
        const char* address;
        const char* mask;
        const char* target;
        int expected;
    } cases[] = {
        {"192.168.0.10", "255.255.255.0", "192.168.0.77", 1},
        {"192.168.0.10", "255.255.255.0", "192.168.0.1", 1},
        {"192.168.0.10", "255.255.255.0", "192.168.0.254", 1},
        {"192.168.0.10", "255.255.255.0", "192.168.0.0", 0},    // the network
        {"192.168.0.10", "255.255.255.0", "192.168.0.255", 0},  // the broadcast
        {"192.168.0.10", "255.255.255.0", "192.168.1.5", 0},
        {"192.168.0.10", "255.255.255.0", "10.0.0.1", 0},
        {"10.1.2.3", "255.0.0.0", "10.255.255.254", 1},
        {"10.1.2.3", "255.255.255.252", "10.1.2.2", 1},
        {"10.1.2.3", "255.255.255.252", "10.1.2.3", 0},  // the broadcast of a /30
        {"10.1.2.3", "255.255.255.255", "10.1.2.3", 0},  // a /32 holds nothing
        {"200.1.1.1", "128.0.0.0", "255.0.0.1", 1},      // compared unsigned
        {"192.168.0.10", "255.255.255.0", "192.168.0.256", 0},
        {"192.168.0.10", "255.255.255.0", "192.168.0.7 ", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsInSubnet(c.address, c.mask, c.target), c.expected)
            << c.address << "/" << c.mask << " " << c.target;
    }
}

TEST(HostRoute, LoopbackAdapterAndAnAdapterThatIsNotThere) {
    // The loopback index of the running system. Each later check relies on it being found.
    const int lo = static_cast<int>(if_nametoindex("lo"));
    ASSERT_GT(lo, 0);
    HostRouteState route;
    EXPECT_EQ(IsOnAdapterSubnet(route, lo, "127.0.0.5"), 1);
    // The lookup stores the adapter index in the state, even though the next call targets a
    // different address.
    EXPECT_EQ(route.adapterIndex, lo);
    EXPECT_EQ(IsOnAdapterSubnet(route, lo, "10.1.2.3"), 0);
    // The gateway is the adapter's own address, and it is kept even when the target is outside the
    // subnet.
    EXPECT_EQ(route.routeGateway, "127.0.0.1");

    // No such adapter: no gateway, and nothing is handed to the library.
    EXPECT_EQ(IsOnAdapterSubnet(route, 999999, "10.1.2.3"), 0);
    // A failed adapter lookup clears the gateway. AddHostRoute then leaves lastTarget empty, since
    // it has nothing to hand to the library.
    EXPECT_TRUE(route.routeGateway.empty());
    AddHostRoute(route, "10.1.2.3");
    EXPECT_TRUE(route.lastTarget.empty());
    // With a gateway restored, the empty lastTarget after this call can come only from the
    // trailing space in the target.
    route.routeGateway = "127.0.0.1";
    AddHostRoute(route, "10.1.2.3 ");
    EXPECT_TRUE(route.lastTarget.empty()) << "a target that is no dotted quad";
}

// The status callback is registered as a free function, so the codes it receives are gathered in a
// global that SetUp and Connect clear.
std::vector<int> g_status;
void RecordStatus(int code) {
    g_status.push_back(code);
}

class OnLinkConnect : public ::testing::Test {
  protected:
    void SetUp() override {
        g_status.clear();
        CallbackDeviceStatus(RecordStatus);
    }
    void TearDown() override {
        // The teardown order matters: close any WebSocket connection and drop the on-link target
        // before the callback, so that no later status lands in the next test. The simulator is
        // stopped last.
        if (GetConnectType() == CONNECT_WS) DisconnectWS();
        SetOnLinkTarget(nullptr, 0);
        CallbackDeviceStatus(nullptr);
        device_.reset();
    }

    // The simulator serving WebSocket on `address`, run through `prefix` (e.g. ip netns exec).
    int StartDevice(const QString& address, QStringList prefix = {}) {
        // With a prefix, its first word becomes the program and the rest comes before the
        // simulator's path. For example, {"ip","netns","exec",ns} runs "ip netns exec ns
        // <simulator> --serve ws ...".
        QString program = VEXOR_DEVSIM_PATH;
        QStringList args{"--serve", "ws", "--bind", address, "--product", "VX-200"};
        if (!prefix.isEmpty()) {
            args = prefix.mid(1) + QStringList{program} + args;
            program = prefix.front();
        }
        device_ = std::make_unique<testsupport::PeerProcess>(program, args);
        return device_->WaitForPort();
    }

    // Connects and waits for the outcome: ready, or why not.
    int Connect(const char* host, int port) {
        // Any earlier connection is closed first, so the status awaited belongs to this attempt
        // alone.
        if (GetConnectType() == CONNECT_WS) DisconnectWS();
        g_status.clear();
        // -1 marks a connect that failed at once. 0 means no status arrived before the wait ended,
        // and anything else is the first status code received.
        if (ConnectWS(host, "vexor", port) != 0) return -1;
        platform::WaitWhile([] { return g_status.empty(); }, 20000);
        return g_status.empty() ? 0 : g_status.front();
    }

    std::unique_ptr<testsupport::PeerProcess> device_;
};

TEST_F(OnLinkConnect, TargetTextsAndARefusedBindingThatLetsTheConnectGoOn) {
    // Each of these calls returns 0: adapter 0, a fourth field of 256, and a name that is no
    // dotted quad.
    EXPECT_EQ(SetOnLinkTarget("127.0.0.1", 0), 0);
    EXPECT_EQ(SetOnLinkTarget("127.0.0.256", 1), 0);
    EXPECT_EQ(SetOnLinkTarget("localhost", 1), 0);
    const int port = StartDevice("127.0.0.1");
    ASSERT_GT(port, 0) << device_->Output().toStdString();

    // Bound to loopback, and with an adapter the system does not have (the binding is refused).
    const int lo = static_cast<int>(if_nametoindex("lo"));
    // Both a real adapter and one that cannot exist return 1 and still reach the device. A binding
    // the system refuses does not stop the connect.
    for (const int adapter : {lo, 999999}) {
        SCOPED_TRACE(adapter);
        ASSERT_EQ(SetOnLinkTarget("127.0.0.1", adapter), 1);
        EXPECT_EQ(Connect("127.0.0.1", port), DEVSTAT_WS_READY);
        EXPECT_STREQ(GetProductName(), "VX-200");
    }
}

// Two namespaces made here: the host side (this test's thread joins it) and the device side.
//   host   vh0 10.77.1.1/24  <->  vd0 10.99.0.5/24   device (outside the host adapter's subnet)
//   host   vh1 10.88.0.1/24  <->  vd1 (no address)
// The host's default route leads via vh0 or via vh1 to a gateway that does not exist, so the
// device is reachable only on-link through vh0.
class HostRouteNetns : public OnLinkConnect, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        // Skipping here still runs TearDown. made_ is set only after the host namespace exists, so
        // TearDown deletes namespaces only when it made them.
        if (geteuid() != 0) GTEST_SKIP() << "making network namespaces needs root";
        // The process id in the names keeps concurrent runs apart.
        host_ = QString("hr%1h").arg(getpid());
        device_ns_ = QString("hr%1d").arg(getpid());
        if (!Ip({"netns", "add", host_})) GTEST_SKIP() << "ip netns is unavailable here";
        made_ = true;
        ASSERT_TRUE(Ip({"netns", "add", device_ns_}));
        for (const QString& ns : {host_, device_ns_})
            ASSERT_TRUE(Ip({"-n", ns, "link", "set", "lo", "up"}));
        for (const char* i : {"0", "1"}) {
            if (!Ip({"link", "add", QString("vh") + i, "netns", host_, "type", "veth", "peer",
                     "name", QString("vd") + i, "netns", device_ns_})) {
                GTEST_SKIP() << "veth pairs are unavailable here";
            }
            ASSERT_TRUE(Ip({"-n", host_, "link", "set", QString("vh") + i, "up"}));
            ASSERT_TRUE(Ip({"-n", device_ns_, "link", "set", QString("vd") + i, "up"}));
        }
        ASSERT_TRUE(Ip({"-n", host_, "addr", "add", "10.77.1.1/24", "dev", "vh0"}));
        ASSERT_TRUE(Ip({"-n", host_, "addr", "add", "10.88.0.1/24", "dev", "vh1"}));
        ASSERT_TRUE(Ip({"-n", device_ns_, "addr", "add", "10.99.0.5/24", "dev", "vd0"}));
        ASSERT_TRUE(Ip({"-n", device_ns_, "route", "add", "10.77.1.0/24", "dev", "vd0"}));
        // "same" sends the default route out through vh0, the adapter that leads to the device.
        // "other" sends it out through vh1. In both cases the gateway does not exist.
        const QString via = GetParam() == std::string("same") ? "10.77.1.254" : "10.88.0.254";
        const QString dev = GetParam() == std::string("same") ? "vh0" : "vh1";
        ASSERT_TRUE(Ip({"-n", host_, "route", "add", "default", "via", via, "dev", dev}));
        // A gateway that does not answer fails fast; reverse-path filtering is off (see README).
        ASSERT_TRUE(Sysctl(
            host_, {"net.ipv4.tcp_syn_retries=1", "net.ipv4.conf.all.rp_filter=0",
                    "net.ipv4.conf.vh0.rp_filter=0", "net.ipv4.neigh.vh0.mcast_solicit=1",
                    "net.ipv4.neigh.vh0.retrans_time_ms=200", "net.ipv4.neigh.vh1.mcast_solicit=1",
                    "net.ipv4.neigh.vh1.retrans_time_ms=200"}));
        ASSERT_TRUE(
            Sysctl(device_ns_, {"net.ipv4.conf.all.rp_filter=0", "net.ipv4.conf.vd0.rp_filter=0"}));

        // The thread's own namespace is kept open so TearDown can return to it, since setns moves
        // only the calling thread.
        own_ns_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const int host_fd =
            open(("/run/netns/" + host_.toStdString()).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(own_ns_, 0);
        ASSERT_GE(host_fd, 0);
        ASSERT_EQ(setns(host_fd, CLONE_NEWNET), 0);
        close(host_fd);
        // The base SetUp runs after the switch, and the base TearDown runs before the switch back.
        OnLinkConnect::SetUp();
    }
    void TearDown() override {
        OnLinkConnect::TearDown();
        if (own_ns_ >= 0) {
            EXPECT_EQ(setns(own_ns_, CLONE_NEWNET), 0);
            close(own_ns_);
        }
        if (made_) {
            Ip({"netns", "del", host_});
            Ip({"netns", "del", device_ns_});
        }
    }

    // The call succeeds only when the process finishes within 10000 ms with a normal exit and code
    // 0.
    static bool Run(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }
    static bool Ip(const QStringList& args) { return Run("ip", args); }
    // Runs sysctl quietly inside the named namespace, writing each "key=value" setting given.
    static bool Sysctl(const QString& ns, const QStringList& settings) {
        return Run("ip", QStringList{"netns", "exec", ns, "sysctl", "-qw"} + settings);
    }

    QString host_;
    QString device_ns_;
    bool made_ = false;
    int own_ns_ = -1;
};

TEST_P(HostRouteNetns, DeviceOutsideTheSubnetIsReachedOnlyThroughTheBinding) {
    const int port = StartDevice("10.99.0.5", {"ip", "netns", "exec", device_ns_});
    ASSERT_GT(port, 0) << device_->Output().toStdString();
    const int adapter = static_cast<int>(if_nametoindex("vh0"));
    ASSERT_GT(adapter, 0);

    HostRouteState route;
    EXPECT_EQ(IsOnAdapterSubnet(route, adapter, "10.77.1.9"), 1);
    ASSERT_EQ(IsOnAdapterSubnet(route, adapter, "10.99.0.5"), 0);
    EXPECT_EQ(route.routeGateway, "10.77.1.1");

    // Without the host route, the connect follows the default route to a gateway that does not
    // exist.
    EXPECT_EQ(Connect("10.99.0.5", port), DEVSTAT_WS_CONNECT_FAILED) << "routed to the gateway";

    // The route to the device is handed to the library, which records it as lastTarget.
    AddHostRoute(route, "10.99.0.5");
    EXPECT_EQ(route.lastTarget, "10.99.0.5");
    EXPECT_EQ(Connect("10.99.0.5", port), DEVSTAT_WS_READY);
    EXPECT_STREQ(GetProductName(), "VX-200");

    // A new target replaces the last: the device is left to the routing table again.
    AddHostRoute(route, "10.99.0.6");
    EXPECT_EQ(route.lastTarget, "10.99.0.6");
    EXPECT_EQ(Connect("10.99.0.5", port), DEVSTAT_WS_CONNECT_FAILED);
}

// The parameter text names each instance, so results read as DefaultRoute/same and
// DefaultRoute/other.
INSTANTIATE_TEST_SUITE_P(DefaultRoute, HostRouteNetns, ::testing::Values("same", "other"),
                         [](const auto& param) { return std::string(param.param); });

}  // namespace
