#include "vexorlib.h"

extern "C" {

VEXORLIB_API int GetMajorVersion(void) { return 1; }
VEXORLIB_API int GetMinorVersion(void) { return 2; }
// The beta number has always been the build number.
VEXORLIB_API int GetBuildVersion(void) { return 0; }
VEXORLIB_API int GetBetaVersion(void) { return GetBuildVersion(); }

}  // extern "C"
