#pragma once

namespace mxbeacon {

// Makes the program's string tables, menus, dialog templates and images (English and Korean)
// known to the window layer. False when a compiled-in script does not parse.
bool RegisterProgramResources();

}  // namespace mxbeacon
