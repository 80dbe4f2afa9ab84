#pragma once
// The General page as the screenshot tool shows it: its first group opened (nested groups too)
// and the first marked row selected, so the picture holds an open group, an invalid and a
// disabled row, and the information pane.

namespace mxbeacon {

class CDlgGeneral;

void ShowGeneralScreenshotState(CDlgGeneral& page);

}  // namespace mxbeacon
