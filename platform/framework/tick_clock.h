// The millisecond clock of the message pumps, replaceable for tests.
#pragma once

#include <cstdint>
#include <functional>

typedef uint32_t DWORD;

// Milliseconds since an arbitrary start, wrapping at 2^32.
DWORD GetTickCount();

namespace zfw {

using TickSource = std::function<DWORD()>;
// Installs source (an empty one restores the steady clock); returns the old one.
TickSource SetTickSource(TickSource source);

}  // namespace zfw
