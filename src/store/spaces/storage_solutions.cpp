// The storage solutions: creating folders and databases, moving the database mark, enabling folders
// and reserving or destroying unused page files.
#include "store/spaces/storage_solutions.h"

#include "database/db_query.h"
#include "database/db_sql.h"
#include "runtime/login_state.h"
#include "store/spaces/recording_space.h"
#include "store/spaces/recording_space_container.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <unistd.h>

#include <cstdio>

namespace {

dvr::UString solutionText(char const* text)
{
    return dvr::UString::fromWX(wxGetTranslation(text));
}

} // namespace

CreateRecordingSpaceSolution::CreateRecordingSpaceSolution(RecordingSpace* space, bool createDatabase)
    : RecordingSpaceSolution(space, solutionText(createDatabase ? "Create folder and database" : "Create folder"),
                             solutionText(createDatabase ? "Create folder and database" : "Create folder")),
      m_createDatabase(createDatabase)
{
}

bool CreateRecordingSpaceSolution::onExecute(Progress)
{
    if (!space()->createDirectory()) {
        setError(dvr::UString::format(solutionText("Failed to create folder %s"), space()->path()));
        return false;
    }
    if (m_createDatabase && !space()->createDatabase()) {
        setError(dvr::UString::format(solutionText("Failed to create database to folder %s"), space()->path()));
        return false;
    }
    if (space()->spaceReserved() > space()->maxAvailableForRecordings())
        space()->reserveMax();
    return true;
}

ReserveRecordingSpaceSolution::ReserveRecordingSpaceSolution(RecordingSpace* space)
    : RecordingSpaceSolution(space, solutionText("Reserve space"), solutionText("Reserve space"))
{
}

bool ReserveRecordingSpaceSolution::onExecute(Progress)
{
    if (space()->maxAvailableForRecordings() == DataSize()) {
        setError(dvr::UString::format(solutionText("No space left on the device %s"), space()->path()));
        return false;
    }
    space()->reserveMax();
    return true;
}

dsReserveUnusedSolution::dsReserveUnusedSolution(RecordingSpace* space)
    : RecordingSpaceSolution(space, dvr::UString::format(solutionText("Reserve more recording space on %s."), space->path()),
                             solutionText("Activate unused pages"))
{
}

bool dsReserveUnusedSolution::onExecute(Progress)
{
    space()->reserveSpace(RecordingSpace::pagesSize(space()->getNumOfPageFiles()));
    return true;
}

dsRemoveUnusedSolution::dsRemoveUnusedSolution(RecordingSpace* space)
    : RecordingSpaceSolution(space,
                             solutionText("Delete unused storage files. Note that the files are deleted immediately and cannot "
                                "be restored. This will destroy some of the recordings!"),
                             solutionText("Destroy unused files"))
{
}

bool dsRemoveUnusedSolution::onExecute(Progress progress)
{
    int const first = RecordingSpace::toPages(space()->getReservedSpace());
    int const last = RecordingSpace::toPages(space()->spacePotentiallyUsed());
    std::string const folder = RecordingSpace::path(space()->getSpaceID()).getUTF8() + "/";
    auto const pageFile = [&folder](int page) {
        char name[32];
        std::snprintf(name, sizeof name, "vlx%04d.tt", page);
        return folder + name;
    };
    dvrSharedObject<dvrDB_sql> const database = dvrDB_sql::doCreate(
        dvrDBPurpose::Index, dvr::UString(SQLITE3_DATABASE_TYPE), dvr::UString(), true, false, nullptr);
    if (!database.isValid())
        return false;
    wxLogMessage("Deleting entries pointing to \"%s\" .. \"%s\"", wxString::FromUTF8(pageFile(last)),
                 wxString::FromUTF8(pageFile(first)));
    bool result = true;
    // The deletions pass the rights check whatever the calling user may do; the scope puts the
    // thread's previous mode back.
    dvr::LoginState::SystemScope const system;
    dvr::UString const partition = dvrDB_sql::sanitize(space()->getSpaceID());
    for (int page = last; page >= first; --page) {
        if (progress && progress((last + 1 - page) * 100 / (last - first + 1))) {
            result = false;
            break;
        }
        // Each statement deletes every row from its page upwards, so the rows of a page whose
        // statement failed go with the next lower page's statement.
        dvrDBCustomQuery remove(dvr::UString::fromUTF8("DELETE FROM Datum WHERE phys_partition = '" +
                                                       partition.getUTF8() +
                                                       "' AND phys_fn >= " + std::to_string(page)));
        if (database->executeQuery(remove)) {
            ::unlink(pageFile(page).c_str());
        } else {
            std::fprintf(stderr, "query (%s) failed: %s\n", remove.getQueryText().getUTF8().c_str(),
                         remove.getErrorText().getUTF8().c_str());
            result = false;
        }
    }
    return result;
}

CreateDatabaseSolution::CreateDatabaseSolution(RecordingSpaceContainer* container)
    : RecordingSpaceContainerSolution(container, solutionText("Create database"), solutionText("Create database"))
{
}

bool CreateDatabaseSolution::onExecute(Progress)
{
    RecordingSpaceContainer::Space const location = container()->suggestedDatabaseLocation();
    if (!location.isValid())
        return false;
    location->setDatabaseDir(true);
    dvrSharedObject<Solution> const create(new CreateRecordingSpaceSolution(location.operator->(), true));
    return create->execute();
}

DisableAllButOneDatabaseSolution::DisableAllButOneDatabaseSolution(RecordingSpaceContainer* container)
    : RecordingSpaceContainerSolution(container, solutionText("Disable redundant database locations"),
                                      solutionText("Disable redundant database locations"))
{
}

bool DisableAllButOneDatabaseSolution::onExecute(Progress)
{
    bool kept = false;
    for (std::size_t i = 0; i < container()->size(); ++i) {
        RecordingSpaceContainer::Space const space = container()->at(i);
        if (!space->isDatabaseDir())
            continue;
        if (kept)
            space->setDatabaseDir(false);
        kept = true;
    }
    return true;
}

AddRecordingSpaceSolution::AddRecordingSpaceSolution(RecordingSpaceContainer* container, dvr::UString id, bool revert)
    : RecordingSpaceContainerSolution(container, solutionText(revert ? "Revert the removal" : "Enable storage unit"),
                                      solutionText(revert ? "Revert the removal" : "Enable storage unit")),
      m_id(std::move(id))
{
}

bool AddRecordingSpaceSolution::onExecute(Progress)
{
    RecordingSpaceContainer::Space const space = container()->add(m_id, dvr::UString(), false);
    if (!space.isValid())
        return false;
    if (container()->size() == 1) {
        space->setDatabaseDir(true);
        dvrSharedObject<Solution> const create(new CreateRecordingSpaceSolution(space.operator->(), true));
        return create->execute();
    }
    space->reserveMax();
    return true;
}
