#include "app/placeholder_page.h"

#include "app/controls/page_background.h"
#include "app/page_messages.h"

namespace mxbeacon {

using namespace platform;

LRESULT CPlaceholderPage::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_SAVE_SETTINGS:
            // Non-zero tells the saving loop to go on to the next page.
            return 1;
        case WM_PAINT:
            PaintPageBackground(this);
            return 0;
        default:
            return Dialog::WindowProc(msg, wParam, lParam);
    }
}

}  // namespace mxbeacon
