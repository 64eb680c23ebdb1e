// The format walking of the printf-style formatter: literal text, conversion parsing, stream setup.
#include "tinyformat/tinyformat.h"

#include <climits>
#include <cstring>

namespace tinyformat::detail {

namespace {

bool isKnownConversion(char c)
{
    return c != '\0' && std::strchr("diuoxXeEfFgGaAcsp", c) != nullptr;
}

bool isLengthModifier(char c)
{
    return c != '\0' && std::strchr("hlLjzt", c) != nullptr;
}

// Reads decimal digits at p, advancing p; the value saturates instead of overflowing.
int readNumber(char const*& p)
{
    long long value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        if (value > INT_MAX)
            value = INT_MAX;
        ++p;
    }
    return static_cast<int>(value);
}

} // namespace

FormatIterator::FormatIterator(std::ostream& out, char const* fmt, ErrorHandler onError)
    : m_out(out), m_fmt(fmt != nullptr ? fmt : ""), m_onError(onError), m_savedFlags(out.flags()),
      m_savedFill(out.fill()), m_savedPrecision(out.precision()), m_savedWidth(out.width())
{
}

void FormatIterator::report(char const* reason) const
{
    if (m_onError != nullptr)
        m_onError(reason);
}

bool FormatIterator::advanceToSpec()
{
    char const* p = m_fmt;
    for (;;) {
        char const* literalEnd = std::strchr(p, '%');
        if (literalEnd == nullptr) {
            m_out.write(p, static_cast<std::streamsize>(std::strlen(p)));
            m_fmt = p + std::strlen(p);
            return false;
        }
        m_out.write(p, literalEnd - p);
        if (literalEnd[1] == '%') {
            m_out.put('%');
            p = literalEnd + 2;
            continue;
        }

        Spec spec;
        char const* q = literalEnd + 1;
        for (;; ++q) {
            if (*q == '-')
                spec.leftAlign = true;
            else if (*q == ' ')
                spec.spaceSign = true;
            else if (*q == '0')
                spec.zeroPad = true;
            else if (*q == '+')
                spec.plusSign = true;
            else if (*q == '#')
                spec.alternate = true;
            else
                break;
        }
        if (spec.plusSign)
            spec.spaceSign = false; // as in printf, "+" wins over " "
        if (*q == '*') {
            spec.widthFromArgument = true;
            ++q;
        } else {
            spec.width = readNumber(q);
        }
        if (*q == '.') {
            ++q;
            if (*q == '*') {
                spec.precisionFromArgument = true;
                ++q;
            } else {
                spec.precision = readNumber(q);
            }
        }
        while (isLengthModifier(*q))
            ++q;
        if (*q == '\0') {
            // Cut short by the end of the format: no conversion, and nothing of it is written.
            m_fmt = literalEnd;
            return false;
        }
        if (!isKnownConversion(*q))
            report("tinyformat: unknown conversion, formatted as %s");
        spec.conversion = isKnownConversion(*q) ? *q : 's';
        m_spec = spec;
        m_fmt = q + 1;
        return true;
    }
}

bool FormatIterator::takeStarArgument(long long value, bool isInteger)
{
    if (!isInteger)
        report("tinyformat: a \"*\" width or precision takes an integer argument");
    int const number = value > INT_MAX ? INT_MAX : (value < -INT_MAX ? -INT_MAX : static_cast<int>(value));
    if (m_spec.widthFromArgument) {
        m_spec.widthFromArgument = false;
        if (number < 0) {
            m_spec.leftAlign = true;
            m_spec.width = -number;
        } else {
            m_spec.width = number;
        }
    } else {
        m_spec.precisionFromArgument = false;
        m_spec.precision = number < 0 ? -1 : number; // a negative precision counts as none
    }
    return true;
}

void FormatIterator::applySpec()
{
    m_out.flags(m_savedFlags);
    m_out.fill(m_savedFill);
    m_out.precision(6);
    m_out.unsetf(std::ios_base::adjustfield | std::ios_base::basefield | std::ios_base::floatfield |
                 std::ios_base::showpos | std::ios_base::showbase | std::ios_base::showpoint |
                 std::ios_base::uppercase | std::ios_base::boolalpha);
    m_out.setf(std::ios_base::dec);

    if (m_spec.alternate)
        m_out.setf(std::ios_base::showbase | std::ios_base::showpoint);
    // The space flag formats with a plus sign that writeAdjusted turns into a space.
    if (m_spec.plusSign || m_spec.spaceSign)
        m_out.setf(std::ios_base::showpos);
    if (m_spec.leftAlign) {
        m_out.setf(std::ios_base::left);
    } else if (m_spec.zeroPad) {
        m_out.fill('0');
        m_out.setf(std::ios_base::internal);
    } else {
        m_out.setf(std::ios_base::right);
    }

    switch (m_spec.conversion) {
    case 'o':
        m_out.setf(std::ios_base::oct, std::ios_base::basefield);
        break;
    case 'X':
        m_out.setf(std::ios_base::uppercase);
        [[fallthrough]];
    case 'x':
    case 'p':
        m_out.setf(std::ios_base::hex, std::ios_base::basefield);
        break;
    case 'E':
        m_out.setf(std::ios_base::uppercase);
        [[fallthrough]];
    case 'e':
        m_out.setf(std::ios_base::scientific, std::ios_base::floatfield);
        break;
    case 'F':
        m_out.setf(std::ios_base::uppercase);
        [[fallthrough]];
    case 'f':
        m_out.setf(std::ios_base::fixed, std::ios_base::floatfield);
        break;
    case 'G':
        m_out.setf(std::ios_base::uppercase);
        break;
    case 'A':
        m_out.setf(std::ios_base::uppercase);
        [[fallthrough]];
    case 'a':
        m_out.setf(std::ios_base::fixed | std::ios_base::scientific, std::ios_base::floatfield);
        break;
    default:
        break;
    }
    if (m_spec.precision >= 0 && m_spec.conversion != 's')
        m_out.precision(m_spec.precision);
    m_out.width(m_spec.width);

    // A precision on an integer conversion is the least number of digits ("%.2u" writes 05). Streams
    // have no such setting: without a field width it becomes a zero-filled width, as printf pads.
    bool const integerConversion = std::strchr("diouxX", m_spec.conversion) != nullptr;
    if (integerConversion && m_spec.precision >= 0 && m_spec.width == 0) {
        m_out.width(m_spec.precision);
        m_out.fill('0');
        m_out.setf(std::ios_base::internal, std::ios_base::adjustfield);
    }
}

void FormatIterator::writeAdjusted(std::string text)
{
    if (m_spec.conversion == 's' && m_spec.precision >= 0 && text.size() > static_cast<std::size_t>(m_spec.precision))
        text.resize(static_cast<std::size_t>(m_spec.precision));
    std::streamsize width = m_out.width();
    if (m_spec.spaceSign && !text.empty() && text[0] == '+') {
        text[0] = ' ';
        // With zero padding the zeros go between the sign's space and the digits.
        if ((m_out.flags() & std::ios_base::adjustfield) == std::ios_base::internal) {
            m_out.width(0);
            m_out.put(' ');
            text.erase(0, 1);
            width = width > 0 ? width - 1 : 0;
        }
    }
    m_out.width(width);
    m_out << text;
}

void FormatIterator::finish()
{
    // A conversion still waiting for its "*" arguments, or the next one found, has no argument.
    if (m_pending || advanceToSpec())
        report("tinyformat: too few arguments for the format");
    m_pending = false;
    m_out.flags(m_savedFlags);
    m_out.fill(m_savedFill);
    m_out.precision(m_savedPrecision);
    m_out.width(m_savedWidth);
}

} // namespace tinyformat::detail
