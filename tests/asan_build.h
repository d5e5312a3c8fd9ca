// VLD_ASAN_BUILD is 1 when the address sanitizer instruments this build, whichever
// compiler made it (gcc defines __SANITIZE_ADDRESS__, clang answers __has_feature).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VLD_ASAN_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VLD_ASAN_BUILD 1
#endif
#endif
#ifndef VLD_ASAN_BUILD
#define VLD_ASAN_BUILD 0
#endif
