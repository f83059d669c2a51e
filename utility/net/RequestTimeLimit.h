#pragma once

#include <chrono>

namespace Net {

// However slowly a server answers, one request of the program (a page, a
// step of an FTP session) ends after this long.
inline constexpr std::chrono::minutes DefaultRequestTimeLimit{3};

// The limit a run uses: DefaultRequestTimeLimit, or the whole seconds that
// VELLIQUA_REQUEST_TIME_LIMIT gives, so that tests of the whole program need
// not wait minutes for a server that trickles. A value that is no positive
// number keeps the default.
std::chrono::milliseconds ConfiguredRequestTimeLimit();

} // namespace Net
