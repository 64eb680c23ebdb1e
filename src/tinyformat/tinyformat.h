// A small printf-style formatter over standard streams, forgiving about formats and arguments that
// disagree: it never throws and never stops the program.
//
// A conversion is "%", any of the flags - + space # 0, an optional width (digits or
// "*"), an optional precision ("." and digits or "*"), any of the length modifiers h l L j z t
// (read and ignored: the argument's own type decides), and one conversion character. The letters
// d i u o x X e E f F g G a A c s p set base, notation and case as in printf; any other character
// (as in "%q" or "%y") is a conversion too and writes its argument as "%s" would: statements that
// put text values in '%q' places rely on it. Each argument is written with the stream's own insertion
// operator after the conversion has set the stream's base, notation, case, sign, width, fill,
// adjustment and precision, so widths and precisions count the characters the stream writes (for
// byte strings, bytes). Beyond printf:
//   - Any conversion letter accepts any argument: text under "%d" is written as text, a number
//     under "%s" as a number. A char is written as a number under d i u o x X, an integer as a
//     character under c. "%.3s" keeps the first 3 characters of whatever the argument writes.
//   - "%%" writes one "%". Every other "%" begins a conversion.
//   - A conversion left without an argument ends the output just before its "%": after the last
//     argument the format is written up to its next "%" that is not doubled, and no further
//     ("abc %q def" without arguments gives "abc ").
//   - An argument left without a conversion is written after the remaining literal text, with the
//     flags, precision and fill of the last conversion still set and no width.
// Such mismatches are reported to an error handler when one is given; there is none by default.
#pragma once

#include <ios>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>

namespace tinyformat {

// Receives a short English description of a mismatch between a format and its arguments. It is
// called on the formatting thread and must not throw.
using ErrorHandler = void (*)(char const* reason);

namespace detail {

// Walks one format over a series of arguments, writing onto a stream that the caller owns and keeps
// alive while the iterator lives. Feed each argument to accept in order, then call finish once.
// After finish the stream has its former flags, fill, precision and width again. One iterator
// belongs to one thread.
class FormatIterator {
public:
    // fmt is read up to its terminating NUL and must stay valid while the iterator is used; a null
    // fmt is the empty format. onError may be null: mismatches then go unreported.
    FormatIterator(std::ostream& out, char const* fmt, ErrorHandler onError = nullptr);
    FormatIterator(FormatIterator const&) = delete;
    FormatIterator& operator=(FormatIterator const&) = delete;

    // Writes the literal text up to the next conversion and then value as that conversion formats
    // it; a "*" width or precision takes value as its number instead (an argument that is not an
    // integer counts as 0).
    template <typename T> void accept(T const& value);

    // Writes the rest of the format up to the next conversion (which has no argument, so it and
    // everything after it are dropped) and restores the stream's formatting state.
    void finish();

private:
    struct Spec {
        char conversion = 0;
        bool leftAlign = false;
        bool plusSign = false;
        bool spaceSign = false;
        bool alternate = false;
        bool zeroPad = false;
        int width = 0;
        int precision = -1;
        bool widthFromArgument = false;
        bool precisionFromArgument = false;
    };

    // Writes literal text up to the next conversion. True when one was found: m_spec holds it and
    // the format position is past it. False at the end of the format or at a "%" that the end cuts
    // short; the position then stays there.
    bool advanceToSpec();
    // True when the argument was taken as a "*" width or precision of the pending conversion.
    bool takeStarArgument(long long value, bool isInteger);
    void applySpec();
    void report(char const* reason) const;
    // Writes text made by formatting the argument into a side stream, applying "%.Ns" truncation and
    // the space-for-plus flag, then padding it to the width on the real stream.
    void writeAdjusted(std::string text);

    template <typename T> void writeValue(T const& value);

    std::ostream& m_out;
    char const* m_fmt;
    ErrorHandler m_onError;
    bool m_pending = false;
    Spec m_spec;
    std::ios_base::fmtflags m_savedFlags;
    char m_savedFill;
    std::streamsize m_savedPrecision;
    std::streamsize m_savedWidth;
};

template <typename T> void FormatIterator::accept(T const& value)
{
    if (!m_pending)
        m_pending = advanceToSpec();
    if (!m_pending) {
        report("tinyformat: too many arguments for the format");
        m_out.width(0);
        m_out << value;
        return;
    }
    if (m_spec.widthFromArgument || m_spec.precisionFromArgument) {
        if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
            takeStarArgument(static_cast<long long>(value), true);
        else
            takeStarArgument(0, false);
        return;
    }
    m_pending = false;
    applySpec();
    writeValue(value);
}

// Inserts value as conversion asks of its type: a char as a number under d i u o x X, an integer
// as a character under c, everything else by the stream's own insertion operator.
template <typename T> void insertValue(std::ostream& out, char conversion, T const& value)
{
    if constexpr (std::is_same_v<T, char> || std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char>) {
        switch (conversion) {
        case 'd':
        case 'i':
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            out << static_cast<int>(value);
            break;
        default:
            out << value;
        }
    } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        if (conversion == 'c')
            out << static_cast<char>(value);
        else
            out << value;
    } else {
        out << value;
    }
}

template <typename T> void FormatIterator::writeValue(T const& value)
{
    if (m_spec.spaceSign || (m_spec.conversion == 's' && m_spec.precision >= 0)) {
        std::ostringstream side;
        side.copyfmt(m_out);
        side.width(0);
        insertValue(side, m_spec.conversion, value);
        writeAdjusted(side.str());
        return;
    }
    insertValue(m_out, m_spec.conversion, value);
}

} // namespace detail

// Formats args by fmt onto out. Never throws for a format and arguments that disagree.
template <typename... Args> void format(std::ostream& out, char const* fmt, Args const&... args)
{
    detail::FormatIterator iterator(out, fmt);
    (iterator.accept(args), ...);
    iterator.finish();
}

// Formats args by fmt into a new string.
template <typename... Args> std::string format(char const* fmt, Args const&... args)
{
    std::ostringstream out;
    format(out, fmt, args...);
    return out.str();
}

} // namespace tinyformat

namespace tfm = tinyformat;
