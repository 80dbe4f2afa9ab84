// The open port's path going away and coming back, played with a symlink to ptys.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QTemporaryDir>

#include "platform/core/event_wait.h"
#include "platform/core/serial_path_watcher.h"
#include "platform/core/serial_port.h"
#include "tests/serial/pty_pair.h"

namespace {

using platform::SerialOpenResult;
using platform::SerialPathWatcher;
using platform::SerialPort;
using testing_pty::PtyPair;

TEST(SerialPathWatcher, ReportsRemovalThenArrivalOnceTheReturnedPortIsFree) {
    QTemporaryDir dir;
    const std::string link = dir.filePath("ttyACM7").toStdString();
    PtyPair first;
    ASSERT_EQ(::symlink(first.slavePath().c_str(), link.c_str()), 0);
    SerialPort port;
    ASSERT_EQ(port.Open(link), SerialOpenResult::kOk);

    int removed = 0;
    int arrived = 0;
    SerialPathWatcher watcher;
    watcher.SetRemovedHandler([&] { ++removed; });
    watcher.SetArrivedHandler([&] { ++arrived; });
    watcher.Watch(link, 20);

    platform::WaitWhile([] { return true; }, 80);
    EXPECT_EQ(removed + arrived, 0);  // present and held by us: nothing to say

    ASSERT_EQ(::unlink(link.c_str()), 0);
    EXPECT_TRUE(platform::WaitWhile([&] { return removed == 0; }, 2000));
    port.Close();

    // Back at the same path, but another program holds it at first.
    PtyPair second;
    SerialPort other;
    ASSERT_EQ(other.Open(second.slavePath()), SerialOpenResult::kOk);
    ASSERT_EQ(::symlink(second.slavePath().c_str(), link.c_str()), 0);
    platform::WaitWhile([] { return true; }, 120);
    EXPECT_EQ(arrived, 0);
    other.Close();
    EXPECT_TRUE(platform::WaitWhile([&] { return arrived == 0; }, 2000));

    platform::WaitWhile([] { return true; }, 80);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(arrived, 1);
    watcher.Stop();
    EXPECT_FALSE(watcher.watching());
}

}  // namespace
