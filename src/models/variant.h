// KVariant, the tagged value of the item models (one cell, one value of a row, one filter value),
// and KVariants, the values of one row.
#pragma once

#include "text/ustring.h"

#include <wx/datetime.h>
#include <wx/longlong.h>

#include <concepts>
#include <cstdint>
#include <variant>
#include <vector>

class wxVariant;

// Nothing (invalid), a 32-bit integer, a text, a date-time (milliseconds since 1970-01-01 UTC), a
// 64-bit integer or a boolean. A plain value: every copy holds its own value, so a copy may be handed
// to another thread; one object is used by one thread at a time.
//
// The accessors read the value as their own type and answer a neutral value (0, empty text, an
// invalid date-time, false) for a variant of another type; callers test the type first or know the
// type of the column the value came from.
class KVariant {
public:
    // The numbers are the ones the models' column type hints answer.
    enum Type : std::int32_t {
        Invalid = 0,
        Integer = 1,
        Text = 2,
        DateTime = 3,
        LongLong = 4,
        Boolean = 5,
    };

    KVariant() = default;
    // A bool argument lands here and gives an integer 0 or 1; makeBoolean makes a boolean.
    explicit KVariant(int value) : m_value(std::in_place_type<int>, value) {}
    explicit KVariant(dvr::UString const& value) : m_value(std::in_place_type<dvr::UString>, value) {}
    explicit KVariant(wxDateTime const& value) : m_value(std::in_place_type<wxDateTime>, value) {}
    explicit KVariant(wxLongLong value) : m_value(std::in_place_type<wxLongLong>, value) {}
    static KVariant makeBoolean(bool value);

    Type type() const { return static_cast<Type>(m_value.index()); }
    bool isValid() const { return type() != Invalid; }
    bool isInteger() const { return type() == Integer; }
    bool isText() const { return type() == Text; }
    bool isDateTime() const { return type() == DateTime; }
    bool isLongLong() const { return type() == LongLong; }
    bool isBoolean() const { return type() == Boolean; }

    int integer() const;
    dvr::UString text() const;
    wxDateTime dateTime() const;
    wxLongLong longLong() const;
    bool boolean() const;

    // The value as text: integers in decimal, a text unchanged, a date-time as "%Y-%m-%d %H:%M:%S" in
    // the process's local time zone (an invalid date-time as the empty text), a boolean as "true" or
    // "false", an invalid variant as the empty text.
    dvr::UString toString() const;

    // The framework's variant type name for a type tag: "long" for both integer kinds, "string",
    // "date" (not the "datetime" of the variants toWxVariant makes), "bool"; empty for Invalid and
    // numbers outside the enumeration.
    static wxString toWxVariantType(Type type);

    // A framework variant with an empty name holding the value ("long", "string", "datetime",
    // "longlong", "bool"); a null variant for an invalid one.
    wxVariant toWxVariant() const;

    // From a framework variant, by its type name: "bool" and "char" (its code point) give integers,
    // "double" an integer truncated toward zero (clamped to the 32-bit range, NaN gives 0), "long" an
    // integer (clamped likewise), "datetime", "longlong" and "string" their own kinds; every other
    // type and a null variant give an invalid variant. So a boolean comes back as an integer.
    static KVariant fromWxVariant(wxVariant const& variant);

private:
    // The alternatives in the order of Type, so that the index is the type tag.
    using Value = std::variant<std::monostate, int, dvr::UString, wxDateTime, wxLongLong, bool>;

    Value m_value;
};

// The values of one row, in column order. A vector of copies with constructors for 1 to 12 values.
class KVariants : public std::vector<KVariant> {
public:
    KVariants() = default;
    template <typename... Values>
        requires(sizeof...(Values) >= 1 && sizeof...(Values) <= 12 && (std::same_as<Values, KVariant> && ...))
    explicit KVariants(Values const&... values) : std::vector<KVariant>{values...}
    {
    }
};
