// The root of every subscription filter dialect.
#pragma once

#include "text/ustring.h"

// A filter dialect, known by its URI. Dialects hold no state, so any two of one kind are
// interchangeable and any thread may use one.
class WSDialect {
public:
    virtual ~WSDialect();
    virtual dvr::UString uri() const = 0;
};
