// alterLegacyLevelQueries: queries written for the single TimeLookup table, rewritten for the
// per-level tables.
#pragma once

#include <string>

// Rewrites a query on "FROM TimeLookup WHERE" that picks its level with a "level" comparison into one
// on that level's own table: "... FROM TimeLookup WHERE level=15 AND x" reads "... FROM TimeLookup15
// WHERE 1 AND x" (what stood between WHERE and "level", such as a parenthesis, stays; spaces and "="
// after "level" are skipped). A query whose WHERE is just "0" (followed by the end, ";", ORDER BY,
// GROUP BY or LIMIT) reads the level-1 table and still selects nothing. Any other text comes back
// unchanged, also a level not written as digits. Byte-wise and case-sensitive; no state.
std::string alterLegacyLevelQueries(std::string const& sql);
