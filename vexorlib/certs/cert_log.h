#pragma once
#include <QLoggingCategory>

// Diagnostics of certificate and key work. Never given a password or key.
Q_DECLARE_LOGGING_CATEGORY(lcCerts)
