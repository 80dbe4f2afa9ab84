/*
 * Returns the search engine owned by the current session, or null when Session() returns none.
 */
#include "vexorlib/search/search_engine_access.h"

#include "vexorlib/session/session_access.h"
#include "vexorlib/session/wnd_main.h"

namespace vexor {

CNetSearch* SearchEngine() {
    CWndMain* session = Session();
    return session != nullptr ? &session->search() : nullptr;
}

}  // namespace vexor
