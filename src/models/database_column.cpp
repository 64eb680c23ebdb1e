// KDatabaseColumn and KDatabaseColumns: SQL names and building the column list.
#include "models/database_column.h"

dvr::UString KDatabaseColumn::toSQLname(Type type)
{
    switch (type) {
    case Integer:
        return dvr::US("INTEGER");
    case Text:
        return dvr::US("TEXT");
    case Invalid:
        break;
    }
    return dvr::UString();
}

dvr::UString KDatabaseColumn::toSQLname(Collate collate)
{
    switch (collate) {
    case Binary:
        return dvr::US("BINARY");
    case NoCase:
        return dvr::US("NOCASE");
    case RTrim:
        return dvr::US("RTRIM");
    case PosLike:
        return dvr::US("posLike");
    }
    return dvr::UString();
}

void KDatabaseColumns::addTextColumn(dvr::UString const& name, KDatabaseColumn::Collate collate)
{
    m_columns.emplace_back(KDatabaseColumn::Text, name, collate);
}

void KDatabaseColumns::addIntegerColumn(dvr::UString const& name)
{
    m_columns.emplace_back(KDatabaseColumn::Integer, name, KDatabaseColumn::Binary);
}
