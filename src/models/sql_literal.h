// sqlLiteral: how a value of the item models is written into SQL text.
#pragma once

#include "text/ustring.h"

class KVariant;

// The SQL literal of a value; the kind of the value decides, not the declared type of the column:
// - an integer or a 64-bit integer in decimal, with a minus sign when negative;
// - a text between single quotes, every single quote inside it doubled (a double-quoted text could
//   be read as a column name);
// - a date-time as whole seconds since 1970-01-01 00:00:00 UTC (milliseconds / 1000, truncated), or
//   -1 for one before 1970 or of 2147483647 s or more; an invalid date-time is reported to the
//   framework's assertion handler ("invalid wxDateTime") and written as -1;
// - a boolean or an invalid value as the empty text, which leaves its place in the statement empty
//   so that the database rejects the statement.
dvr::UString sqlLiteral(KVariant const& value);
