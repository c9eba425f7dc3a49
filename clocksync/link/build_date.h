// The day this program was built, which the receiver's date is judged by
// (date_rule.h). CMake gives it as TOCKWISE_BUILD_DATE, "YYYY-MM-DD" (UTC,
// or SOURCE_DATE_EPOCH's day for a reproducible build).
#pragma once

#include <cstdint>

// Days since 1970-01-01.
std::int64_t BuildDay();
