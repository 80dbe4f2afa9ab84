// Which handler takes the reply to each command the library sends. A reply whose command is not
// here is dropped, and its request ends by its time limit.
#include "vexorlib/session/wnd_main.h"

namespace vexor {

// A function-local static table, built once on its first call. Each entry pairs a three-part
// command key with a flag and a handler. The flag is true only for 5/3/0 and 5/7/0. One handler
// can serve several keys: OnAck serves six, OnAreaReadFinal four, OnAreaWriteFinal four and
// OnInfoAreaFinal two. The keys are not sorted; for example 5/2/3 comes after 5/2/6.
const std::vector<CWndMain::CommandEntry>& CWndMain::CommandTable() {
    static const std::vector<CommandEntry> table = {
        {{1, 1, 1}, false, &CWndMain::OnBufferSize},
        {{1, 2, 1}, false, &CWndMain::OnDeviceBlock},
        {{1, 2, 2}, false, &CWndMain::OnAck},
        {{1, 2, 3}, false, &CWndMain::OnMcuId},
        {{1, 2, 4}, false, &CWndMain::OnMac},
        {{1, 2, 5}, false, &CWndMain::OnAccessState},
        {{1, 2, 6}, false, &CWndMain::OnUserEntry},
        {{1, 2, 7}, false, &CWndMain::OnKey},
        {{1, 4, 0}, false, &CWndMain::OnSettingKey},
        {{1, 5, 1}, false, &CWndMain::OnRunState},
        {{1, 7, 3}, false, &CWndMain::OnLargestPayload},
        {{2, 1, 2}, false, &CWndMain::OnAck},
        {{2, 1, 3}, false, &CWndMain::OnAck},
        {{2, 2, 1}, false, &CWndMain::OnAck},
        {{3, 1, 2}, false, &CWndMain::OnInfoAreaFinal},
        {{3, 2, 1}, false, &CWndMain::OnAreaReadFinal},
        {{3, 2, 2}, false, &CWndMain::OnAreaReadFinal},
        {{3, 2, 4}, false, &CWndMain::OnAreaReadFinal},
        {{3, 2, 6}, false, &CWndMain::OnAreaReadFinal},
        {{3, 3, 0}, false, &CWndMain::OnInfoAreaFinal},
        {{4, 1, 0}, false, &CWndMain::OnAreaWriteFinal},
        {{4, 2, 1}, false, &CWndMain::OnAreaWriteFinal},
        {{4, 2, 2}, false, &CWndMain::OnAreaWriteFinal},
        {{4, 2, 4}, false, &CWndMain::OnAreaWriteFinal},
        {{5, 2, 2}, false, &CWndMain::OnAck},
        {{5, 2, 6}, false, &CWndMain::OnAck},
        {{5, 2, 3}, false, &CWndMain::OnBootloaderSwitch},
        {{5, 5, 1}, false, &CWndMain::OnPackageAreaOpen},
        {{5, 1, 0}, false, &CWndMain::OnUptime},
        {{5, 3, 0}, true, &CWndMain::OnTextReply},
        {{5, 4, 1}, false, &CWndMain::OnChallenge},
        {{5, 4, 2}, false, &CWndMain::OnLoginResponse},
        {{5, 7, 0}, true, &CWndMain::OnServiceTextReply},
    };
    // Every call returns the same table.
    return table;
}

}  // namespace vexor
