#pragma once

#include <QString>

// The reason shown for a system error number (errno): Japanese for the causes
// a user meets most, the system's own text for the rest.
QString SystemErrorText(int error);
