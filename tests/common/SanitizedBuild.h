#ifndef SANITIZED_BUILD_H
#define SANITIZED_BUILD_H

// Whether this build runs under the address or the thread sanitizer, which
// make every program several times slower: a bound that stands for "at
// once" allows for it, a bound that stands for "never" need not.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif
#else
constexpr bool kSanitizedBuild = false;
#endif

#endif
