#pragma once

// The library hides everything but its entry points.
#if defined(REPORTS_BUILD)
#define REPORTS_EXPORT __attribute__((visibility("default")))
#else
#define REPORTS_EXPORT
#endif
