// Whether this build runs under AddressSanitizer: the one place that asks.
// Such a build reserves terabytes of address space, reports instead of
// throwing when memory runs out, and sees into heap blocks only, so that
// what would come from pages of the system comes from the heap there.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define MESHPROBE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MESHPROBE_ASAN 1
#endif
#endif

namespace NR2003 {

#ifdef MESHPROBE_ASAN
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif

} // namespace NR2003
