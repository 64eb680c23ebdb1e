// The table of services and the report of a call to a missing one.
#include "runtime/service.h"

#include <wx/debug.h>
#include <wx/string.h>

#include <algorithm>
#include <mutex>

namespace dvr {

namespace {

struct Row {
    ServiceRegistration const* registration;
    char const* name;
    ServiceAbsence absence;
    bool (*installed)();
};

// Made on first use and never destroyed, so rows of static objects may come and go in any order of
// static construction and destruction.
struct Table {
    std::mutex lock;
    std::vector<Row> rows; // guarded by lock
};

Table& table()
{
    static Table* const s_table = new Table;
    return *s_table;
}

} // namespace

void reportMissingService(char const* serviceName)
{
    wxFAIL_MSG(wxString::Format("the service \"%s\" is called but not installed", serviceName));
}

ServiceRegistration::ServiceRegistration(char const* name, ServiceAbsence absence, bool (*installed)())
{
    Table& rows = table();
    std::lock_guard const lock(rows.lock);
    rows.rows.push_back(Row{this, name, absence, installed});
}

ServiceRegistration::~ServiceRegistration()
{
    Table& rows = table();
    std::lock_guard const lock(rows.lock);
    std::erase_if(rows.rows, [this](Row const& row) { return row.registration == this; });
}

std::vector<std::string> missingServices()
{
    std::vector<std::string> missing;
    {
        Table& rows = table();
        std::lock_guard const lock(rows.lock);
        for (Row const& row : rows.rows)
            if (row.absence == ServiceAbsence::Fails && !row.installed())
                missing.emplace_back(row.name);
    }
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    return missing;
}

} // namespace dvr
