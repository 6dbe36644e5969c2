/*
 * STAMPEL_EXPORT gives symbols default visibility only while the library itself is built.
 */
#pragma once

#if defined(STAMPEL_LIBRARY)
#define STAMPEL_EXPORT __attribute__((visibility("default")))
#else
#define STAMPEL_EXPORT
#endif
