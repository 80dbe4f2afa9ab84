#pragma once
// The screenshot tool's search pages with sample content (--search-tab N, --column-menu).

#include <QString>

namespace mxbeacon {

class CmxBeaconDlg;

// Shows search tab `tab` (0 Local, 1 Remote, 2 USB) with sample rows, as after a search, a typed
// connect or a USB open; nothing is searched or connected.
void ShowSearchScreenshotState(CmxBeaconDlg& main, int tab);

// Renders the list header's column menu as the Remote page opens it over its default columns;
// 0 written, 3 missing glyphs or nothing drawn, 4 not written.
int RenderColumnMenu(const QString& output);

}  // namespace mxbeacon
