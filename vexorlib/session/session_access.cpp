/*
 * Keeps the process's single CWndMain: the first Session() call, on a thread with a Qt application
 * object, loads the OpenSSL error strings, creates it and registers DestroySession to run when the
 * application is destroyed. ConnectedSession goes through Session, so its thread check applies
 * too.
 */
#include "vexorlib/session/session_access.h"

#include <openssl/ssl.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

#include "vexorlib/session/wnd_main.h"

Q_DECLARE_LOGGING_CATEGORY(lcSession)

namespace vexor {
namespace {

CWndMain* g_session = nullptr;

void DestroySession() {
    delete g_session;
    g_session = nullptr;
}

}  // namespace

CWndMain* Session() {
    if (g_session != nullptr) {
        // A call from any thread other than the one the session object belongs to gets null, not
        // the object.
        return g_session->thread() == QThread::currentThread() ? g_session : nullptr;
    }
    if (QCoreApplication::instance() == nullptr) {
        qCWarning(lcSession) << "VexorLib needs a QCoreApplication on the calling thread";
        return nullptr;
    }
    // OpenSSL 3 initialises itself and cleans up at exit; only the error strings are asked for.
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    g_session = new CWndMain;
    qAddPostRoutine(DestroySession);
    return g_session;
}

CWndMain* ConnectedSession() {
    CWndMain* s = Session();
    return s && s->connectType() != CONNECT_NONE && s->ready() && s->IsTransportUp() ? s : nullptr;
}

}  // namespace vexor
