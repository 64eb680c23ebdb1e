// The SQL functions every local connection offers: the calling thread's user, row access, permit
// length limits and plate comparison.
#pragma once

#include <cstdint>

struct sqlite3;

// Registers on the handle, as scalar UTF-8 functions: "voreltUser"() (the current user's object name,
// NULL without a user), "hasRowAccess"(creator) (1 with "c_plate_super" or the system flag; else 0
// without a user, 1 for a NULL creator, else whether the creator names the current user),
// "exceedsMaxPermitDuration"(begin, end) (0 under the system flag, without a user or for an admin;
// 1 for a user without a group; else exceedsMaxPermitDuration_impl with the group's day limit),
// "plateMatch"(a, b) and "plateLike"(a, b) (NULL when either is NULL or not UTF-8; else whether plate b
// occurs in plate a with lengths differing by at most 1 or 100). Every call reads the login of the
// thread running the statement; nothing is cached. False when a registration failed.
bool registerSqlFunctions(sqlite3* handle);

// Whether a permit from begin to end (seconds since 1970) is longer than maxDays days allow: never
// with maxDays 0 (unlimited); always when begin or end is 0 (an open end exceeds every limit); else
// when end - begin is more than maxDays x 86400 seconds, counted in 64 bits so that no day limit
// overflows. A permit of exactly maxDays days does not exceed; one ending before it begins does not.
int exceedsMaxPermitDuration_impl(std::int32_t begin, std::int32_t end, std::int32_t maxDays);
