// Which handler takes the reply to each command the library sends. A reply whose command is not
// here is dropped, and its request ends by its time limit.
#include "vexorlib/session/wnd_main.h"

namespace vexor {

const std::vector<CWndMain::CommandEntry>& CWndMain::CommandTable() {
    static const std::vector<CommandEntry> table = {
        {{2, 1, 2}, false, &CWndMain::OnAck},
        {{2, 1, 3}, false, &CWndMain::OnAck},
        {{2, 2, 1}, false, &CWndMain::OnAck},
        {{3, 1, 2}, false, &CWndMain::OnAreaReadFinal},
        {{3, 2, 1}, false, &CWndMain::OnAreaReadFinal},
        {{3, 2, 2}, false, &CWndMain::OnAreaReadFinal},
        {{3, 2, 4}, false, &CWndMain::OnAreaReadFinal},
        {{3, 2, 6}, false, &CWndMain::OnAreaReadFinal},
        {{3, 3, 0}, false, &CWndMain::OnAreaReadFinal},
        {{4, 1, 0}, false, &CWndMain::OnAreaWriteFinal},
        {{4, 2, 1}, false, &CWndMain::OnAreaWriteFinal},
        {{4, 2, 2}, false, &CWndMain::OnAreaWriteFinal},
        {{4, 2, 4}, false, &CWndMain::OnAreaWriteFinal},
        {{5, 2, 2}, false, &CWndMain::OnAck},
        {{5, 2, 6}, false, &CWndMain::OnAck},
        {{5, 2, 3}, false, &CWndMain::OnBootloaderSwitch},
    };
    return table;
}

}  // namespace vexor
