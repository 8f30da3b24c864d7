#pragma once

// Which sanitizer a test program is built with, under GCC and clang alike (clang does not
// define GCC's __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__). UBSan is seen under clang only
// (GCC defines nothing for it); the builds that use it alone are clang's.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KDOR_ADDRESS_SANITIZER 1
#endif
#if __has_feature(thread_sanitizer)
#define KDOR_THREAD_SANITIZER 1
#endif
#if __has_feature(undefined_behavior_sanitizer)
#define KDOR_UNDEFINED_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KDOR_ADDRESS_SANITIZER 1
#endif
#if defined(__SANITIZE_THREAD__)
#define KDOR_THREAD_SANITIZER 1
#endif
