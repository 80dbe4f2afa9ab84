// How transport status reaches the program: internal stages stay inside, the rest is passed on.
#include <gtest/gtest.h>

#include <QTimer>

#include "platform/core/event_wait.h"
#include "vexorlib/session/wnd_main.h"

namespace vexor {
namespace {

// The status callback is a free function, so the codes it receives are collected in this global.
std::vector<int> g_reported;
void Record(int code) { g_reported.push_back(code); }

TEST(SessionStatus, InternalStagesAreNotPassedOn) {
    g_reported.clear();
    CWndMain session;
    session.callbacks().deviceStatus = Record;
    // SendMessage delivers at once. A status carrying kStageTransportUp is not reported, while the
    // same code with stage 0 is. The posted message waits for the event loop, so the first check
    // sees only two codes, and WaitWhile runs the loop for up to 1000 ms until the third arrives.
    session.SendMessage(WM_TRANSPORT_STATUS, DEVSTAT_WS_READY, kStageTransportUp);
    session.SendMessage(WM_TRANSPORT_STATUS, DEVSTAT_WSS_READY, kStageTransportUp);
    session.SendMessage(WM_TRANSPORT_STATUS, DEVSTAT_WS_CLOSED, 0);
    session.SendMessage(WM_TRANSPORT_STATUS, DEVSTAT_WSS_READY, 0);  // no stage: reported
    session.PostMessage(WM_TRANSPORT_STATUS, DEVSTAT_WSS_CONNECT_FAILED, 0);
    EXPECT_EQ(g_reported, (std::vector<int>{DEVSTAT_WS_CLOSED, DEVSTAT_WSS_READY}));
    platform::WaitWhile([] { return g_reported.size() < 3; }, 1000);
    EXPECT_EQ(g_reported.back(), DEVSTAT_WSS_CONNECT_FAILED);
}

// After the buffer is reset to its initial capacity, an upgrade on a WebSocket connection arms the
// identify timer, which stops on its own once it has fired.
TEST(SessionStatus, UpgradeStartsIdentifyAfterAReset) {
    CWndMain session;
    session.setConnectType(CONNECT_WS);
    ASSERT_TRUE(session.EnsureTransferCapacity(CWndMain::kTransferInitial));
    session.SendMessage(WM_TRANSPORT_STATUS, DEVSTAT_WS_READY, kStageUpgraded);
    EXPECT_TRUE(session.IsTimerRunning(kTimerIdentify));
    platform::WaitWhile([&] { return session.IsTimerRunning(kTimerIdentify); }, 1000);
    EXPECT_FALSE(session.IsTimerRunning(kTimerIdentify));  // one shot
}

// A request below the current capacity succeeds and keeps the size. A request above kTransferCap
// fails and leaves the size unchanged.
TEST(SessionStatus, TransferBufferGrowsOnlyUpToItsCap) {
    CWndMain session;
    EXPECT_EQ(session.transferCapacity(), CWndMain::kTransferInitial);
    EXPECT_TRUE(session.EnsureTransferCapacity(4u << 20));
    EXPECT_EQ(session.transferCapacity(), 4u << 20);
    EXPECT_TRUE(session.EnsureTransferCapacity(1000));  // never shrinks
    EXPECT_EQ(session.transferCapacity(), 4u << 20);
    EXPECT_FALSE(session.EnsureTransferCapacity(CWndMain::kTransferCap + 1));
    EXPECT_EQ(session.transferCapacity(), 4u << 20);
}

}  // namespace
}  // namespace vexor
