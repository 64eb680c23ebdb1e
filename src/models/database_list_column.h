// KDatabaseListColumn: a column of a database list model's table that is not a model column.
#pragma once

#include "models/variant.h"
#include "text/ustring.h"

#include <utility>

// A name and the KVariant::Type its values are read as. A plain value.
class KDatabaseListColumn {
public:
    KDatabaseListColumn(dvr::UString name, KVariant::Type type) : m_name(std::move(name)), m_type(type) {}

    dvr::UString name() const { return m_name; }
    KVariant::Type type() const { return m_type; }

private:
    dvr::UString m_name;
    KVariant::Type m_type = KVariant::Invalid;
};
