#pragma once
// Where the exports find the search engine: the session's own, or none when there is no session
// on this thread.

#include "vexorlib/search/net_search.h"

namespace vexor {

CNetSearch* SearchEngine();

}  // namespace vexor
