// The rewrite of single-table time-lookup queries.
#include "database/legacy_level_queries.h"

#include <cctype>
#include <cstring>

namespace {

constexpr char fromClause[] = "FROM TimeLookup WHERE";
constexpr std::size_t fromClauseLength = sizeof(fromClause) - 1;
constexpr std::size_t tableNameEnd = sizeof("FROM TimeLookup") - 1;

bool startsWithAt(std::string const& text, std::size_t at, char const* word)
{
    return text.compare(at, std::strlen(word), word) == 0;
}

std::size_t skipSpace(std::string const& text, std::size_t at)
{
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    return at;
}

std::string rewriteLevelTerm(std::string const& sql, std::size_t from, std::size_t where, std::size_t level)
{
    std::size_t at = level + 5;
    while (at < sql.size() && (sql[at] == ' ' || sql[at] == '='))
        ++at;
    std::size_t digitsEnd = at;
    while (digitsEnd < sql.size() && std::isdigit(static_cast<unsigned char>(sql[digitsEnd])))
        ++digitsEnd;
    if (digitsEnd == at)
        return sql;
    return sql.substr(0, from) + "FROM TimeLookup" + sql.substr(at, digitsEnd - at) + " WHERE" +
           sql.substr(where, level - where) + "1" + sql.substr(digitsEnd);
}

std::string rewriteEmptySelection(std::string const& sql, std::size_t from, std::size_t where)
{
    std::size_t at = skipSpace(sql, where);
    if (at >= sql.size() || sql[at] != '0')
        return sql;
    at = skipSpace(sql, at + 1);
    bool const ends = at == sql.size() || sql[at] == ';' || startsWithAt(sql, at, "ORDER BY") ||
                      startsWithAt(sql, at, "GROUP BY") || startsWithAt(sql, at, "LIMIT");
    if (!ends)
        return sql;
    std::string out = sql;
    out.insert(from + tableNameEnd, "1");
    return out;
}

} // namespace

std::string alterLegacyLevelQueries(std::string const& sql)
{
    std::size_t const from = sql.find(fromClause);
    if (from == std::string::npos)
        return sql;
    std::size_t const where = from + fromClauseLength;
    std::size_t const level = sql.find("level", from);
    if (level != std::string::npos)
        return rewriteLevelTerm(sql, from, where, level);
    return rewriteEmptySelection(sql, from, where);
}
