// checks.h - assertions of the library's invariants.  They are compiled in
// where XMLPARSER_CHECKS is defined (the sanitizer and fuzz builds) and cost
// nothing elsewhere: a failed one prints where it stands and aborts.
#ifndef XMLPARSER_BASE_CHECKS_H
#define XMLPARSER_BASE_CHECKS_H

#ifdef XMLPARSER_CHECKS
#include <cstdio>
#include <cstdlib>

namespace xml_internal {
[[noreturn]] inline void failedCheck(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: invariant does not hold: %s\n", file, line, condition);
    std::abort();
}
}  // namespace xml_internal

#define XMLPARSER_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : xml_internal::failedCheck(#condition, __FILE__, __LINE__))
#else
#define XMLPARSER_ASSERT(condition) static_cast<void>(sizeof((condition) ? 1 : 0))
#endif

#endif  // XMLPARSER_BASE_CHECKS_H
