#pragma once

namespace vexor {

class CWndMain;

// The process's one session, created on the first call on the calling thread (which must have a
// Qt application object) and destroyed with the application. Null when there is no application
// object, or when called from another thread than the session's.
CWndMain* Session();

// The session when its device is connected, identified and its link is up; else null.
CWndMain* ConnectedSession();

}  // namespace vexor
