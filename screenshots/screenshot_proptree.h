#pragma once
// The screenshot tool's sample property tree (--sample proptree).

#include <QString>

namespace mxbeacon {

// Renders the sample into `output`; 0 written, 3 missing glyphs or nothing drawn, 4 not written.
int RenderPropTreeSample(int language, const QString& output);

}  // namespace mxbeacon
