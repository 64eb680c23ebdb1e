// The list parameter string.
#include "tools/serializable_parameters.h"

#include "tools/parameter_text.h"

#include <ostream>
#include <sstream>

namespace dvr {

SerializableStringVector::SerializableStringVector(std::vector<UString> const& values) : std::vector<UString>(values)
{
}

SerializableStringVector::SerializableStringVector(UString const& value) : std::vector<UString>{value} {}

SerializableStringVector& SerializableStringVector::operator=(UString const& value)
{
    clear();
    push_back(value);
    return *this;
}

std::ostream& SerializableStringVector::serialize(std::ostream& out) const
{
    // One empty value must not take the bare form: it would write nothing and read back as the
    // empty list, so it becomes "[]". The list of a and b becomes "[a][b]".
    if (size() == 1 && !front().empty()) {
        out << front().getURL();
        return out;
    }
    for (UString const& value : *this)
        out << '[' << value.getURL() << ']';
    return out;
}

std::string SerializableStringVector::serialize() const
{
    std::ostringstream out;
    serialize(out);
    return out.str();
}

bool SerializableStringVector::deserialize(std::string const& text)
{
    if (text.empty())
        return true;
    if (text[0] != '[') {
        boost::optional<UString> value = parameter_text::decode(text, 0, text.size());
        if (!value)
            return false;
        push_back(std::move(*value));
        return true;
    }
    // Here text[open] is always a "[".
    std::size_t open = 0;
    // Each pass reads one group. For "[a][b]", open is 0 and close 2, then open is 3 and close 5,
    // which is the last character, so the list ends.
    for (;;) {
        if (open + 1 == text.size())
            return false;
        std::size_t const close = text.find(']', open + 1);
        if (close == std::string::npos)
            return false;
        boost::optional<UString> value = parameter_text::decode(text, open + 1, close - open - 1);
        if (!value)
            return false;
        push_back(std::move(*value));
        if (close + 1 == text.size())
            return true;
        if (text[close + 1] != '[')
            return false;
        open = close + 1;
    }
}

SerializableParameters::SerializableParameters(std::map<UString, SerializableStringVector> const& entries)
    : std::map<UString, SerializableStringVector>(entries)
{
}

std::ostream& SerializableParameters::serialize(std::ostream& out) const
{
    bool first = true;
    for (auto const& [key, values] : *this) {
        if (!first)
            out << ' ';
        first = false;
        out << key.getURL();
        // The empty key alone would be no entry at all: "=" and the empty list read back as it.
        if (values.empty() && key.getURL().empty())
            out << '=';
        if (!values.empty()) {
            out << '=';
            values.serialize(out);
        }
    }
    return out;
}

std::string SerializableParameters::serialize() const
{
    std::ostringstream out;
    serialize(out);
    return out.str();
}

bool SerializableParameters::deserialize(std::string const& text)
{
    std::size_t const end = text.size();
    std::size_t pos = 0;
    for (;;) {
        // Blanks are skipped ahead of each token, so a text that is empty or all blanks succeeds
        // and adds nothing.
        while (pos < end && parameter_text::isSpace(text[pos]))
            ++pos;
        if (pos == end)
            return true;
        std::size_t tokenEnd = pos;
        while (tokenEnd < end && !parameter_text::isSpace(text[tokenEnd]))
            ++tokenEnd;

        // The key ends at the first "=" of the token, or at the token's end. For "k=[a][b]",
        // keyEnd is 1 and tokenEnd 8, so the list text is the 6 characters from index 2 on.
        std::size_t keyEnd = pos;
        while (keyEnd < tokenEnd && text[keyEnd] != '=')
            ++keyEnd;
        boost::optional<UString> key = parameter_text::decode(text, pos, keyEnd - pos);
        if (!key)
            return false;
        // Indexing creates the entry with an empty list before the list text is read, which is how
        // a bare key gets in. A key met before gives its present list, and the new values go after
        // the old.
        SerializableStringVector& values = (*this)[*key];
        // "k=" hands over an empty text, which adds nothing and succeeds, so it reads the same as
        // "k".
        if (keyEnd < tokenEnd && !values.deserialize(text.substr(keyEnd + 1, tokenEnd - keyEnd - 1)))
            return false;
        pos = tokenEnd;
    }
}

bool SerializableParameters::hasKey(UString const& key) const
{
    return find(key) != end();
}

boost::optional<SerializableStringVector const&> SerializableParameters::try_find(UString const& key) const
{
    // find leaves the map as it is, where indexing would add the missing key.
    auto const entry = find(key);
    if (entry == end())
        return boost::none;
    return entry->second;
}

boost::optional<UString const&> SerializableParameters::try_find_single_value(UString const& key) const
{
    auto const entry = find(key);
    // The size is tested before front is called, which is undefined on an empty vector.
    if (entry == end() || entry->second.size() != 1)
        return boost::none;
    return entry->second.front();
}

} // namespace dvr
