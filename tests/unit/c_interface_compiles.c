/* The public header must stay plain C. */
#include "vexorlib.h"

int vexorlib_header_is_c(void) { return GetMajorVersion() + CONNECT_WSS; }
