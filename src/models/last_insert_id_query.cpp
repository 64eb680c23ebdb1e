// DBLastInsertIdQuery: the id from the query's one row.
#include "models/last_insert_id_query.h"

#include <boost/optional.hpp>

#include <charconv>
#include <cstdint>
#include <string>

void DBLastInsertIdQuery::processRow(dvrDBRow const& row)
{
    // FIXME: dvrDBRow reads columns by name only; the one column of this statement is named after
    // its expression.
    boost::optional<dvr::UString> const value = row.find(dvr::US("last_insert_rowid()"));
    std::int64_t id = 0;
    if (value) {
        std::string const& text = value->getUTF8();
        std::int64_t parsed = 0;
        auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        if (!text.empty() && error == std::errc() && end == text.data() + text.size())
            id = parsed;
    }
    m_id = id;
}
