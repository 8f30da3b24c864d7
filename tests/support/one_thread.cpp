// The thread start of a test program registered as starting no thread (kdor_test ONE_THREAD):
// the ThreadSanitizer build leaves such a program out, so a thread it starts ends it here, in
// the builds that run it, with what to change. Declared here rather than taken from the
// system's header, whose declaration this definition replaces.

#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int pthread_create(void*, const void*,
                                                                     void* (*)(void*), void*) {
    std::fputs("This test program is registered ONE_THREAD (kdor_test), which leaves it out of "
               "the ThreadSanitizer build, but it started a thread: drop ONE_THREAD.\n",
               stderr);
    std::abort();
}
