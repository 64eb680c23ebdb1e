// The list filters' SQL expressions.
#include "models/database_list_filter.h"

#include "models/sql_literal.h"

#include <string>

namespace {

char const* operatorText(KDatabaseNumCompareFilter::Type type)
{
    switch (type) {
    case KDatabaseNumCompareFilter::Greater:
        return " > ";
    case KDatabaseNumCompareFilter::GreaterOrEqual:
        return " >= ";
    case KDatabaseNumCompareFilter::Less:
        return " < ";
    case KDatabaseNumCompareFilter::LessOrEqual:
        return " <= ";
    case KDatabaseNumCompareFilter::Equal:
        return " = ";
    }
    return nullptr;
}

} // namespace

dvr::UString KDatabaseSingleFilter::columnReference() const
{
    dvr::UString reference = m_table;
    reference << "." << m_column;
    return reference;
}

bool KDatabaseSimpleFilter::isValid() const
{
    return KDatabaseSingleFilter::isValid() && m_value.isValid();
}

dvr::UString KDatabaseSimpleFilter::toString() const
{
    dvr::UString text = columnReference();
    text << (m_exactMatch ? dvr::US(" = ") : dvr::US(" LIKE ")) << sqlLiteral(m_value);
    return text;
}

dvr::UString KDatabaseMultiFilter::toString() const
{
    dvr::UString text = dvr::US("(");
    bool first = true;
    for (KVariant const& value : m_values) {
        if (!first)
            text << " OR ";
        first = false;
        text << columnReference() << " LIKE " << sqlLiteral(value);
    }
    text << ")";
    return text;
}

bool KDatabaseNumCompareFilter::isValid() const
{
    return KDatabaseSingleFilter::isValid() && operatorText(m_type) != nullptr;
}

dvr::UString KDatabaseNumCompareFilter::toString() const
{
    dvr::UString text = columnReference();
    if (char const* const op = operatorText(m_type))
        text += dvr::UString::fromASCII(op);
    text += dvr::UString::fromASCII(std::to_string(m_value.GetValue()));
    return text;
}

KDatabaseFilterSet::~KDatabaseFilterSet()
{
    for (KDatabaseListFilter* const member : m_members)
        delete member;
}

void KDatabaseFilterSet::add(KDatabaseListFilter* filter)
{
    if (filter != nullptr)
        m_members.push_back(filter);
}

dvr::UString KDatabaseFilterSet::toString() const
{
    if (m_members.empty())
        return dvr::UString();
    dvr::UString text = dvr::US("(");
    bool first = true;
    for (KDatabaseListFilter const* const member : m_members) {
        if (!first)
            text << " OR ";
        first = false;
        text << member->toString();
    }
    text << ")";
    return text;
}
