// The storage problems: their texts, their solutions and their automatic fixes.
#include "store/spaces/storage_problems.h"

#include "store/spaces/recording_space.h"
#include "store/spaces/storage_solutions.h"
#include "text/message_text.h"

#include <wx/debug.h>
#include <wx/intl.h>

namespace {

dvr::UString problemText(char const* text)
{
    return dvr::UString::fromWX(wxGetTranslation(text));
}

} // namespace

void RecordingSpaceProblem::updateSolutions()
{
    clearSolutions();
    doUpdateSolutions();
}

bool RecordingSpaceProblem::autoFix()
{
    if (!autoFixable())
        return false;
    bool const createDatabase = dynamic_cast<DatabaseNotCreatedProblem*>(this) != nullptr;
    dvrSharedObject<Solution> const fix(new CreateRecordingSpaceSolution(m_space, createDatabase));
    return fix->execute();
}

void RecordingSpaceContainerProblem::updateSolutions()
{
    clearSolutions();
    doUpdateSolutions();
}

bool RecordingSpaceContainerProblem::autoFix()
{
    if (autoFixable())
        wxFAIL_MSG("false");
    return false;
}

dvr::UString dsUnusedPagesProblem::shortDescription() const
{
    return problemText("Unused files");
}

std::pair<dvr::UString, dvr::UString> dsUnusedPagesProblem::doDescription() const
{
    return {dvr::UString::format(problemText("There are unused storage files in %s."), dvr::quote(getRecordingSpace()->path())),
            problemText("The space on hard disk will not be freed automatically by reducing the reserved size. \n\nHow to "
               "fix:\nTo actually free the space the unnecessary storage files need to be removed. Note that this "
               "permanently destroys the recordings stored in those files!")};
}

void dsUnusedPagesProblem::doUpdateSolutions()
{
    addSolution(new dsReserveUnusedSolution(getRecordingSpace()));
    addSolution(new dsRemoveUnusedSolution(getRecordingSpace()));
}

dvr::UString InsufficientSpaceProblem::shortDescription() const
{
    return problemText("Insufficient space");
}

std::pair<dvr::UString, dvr::UString> InsufficientSpaceProblem::doDescription() const
{
    RecordingSpace const* space = getRecordingSpace();
    return {dvr::UString::format(problemText("There is not enough space for recordings in folder %s."), dvr::quote(space->path())),
            dvr::UString::format(problemText("Nothing can be recorded when the recording space runs out.\n\nHow to fix:\nReduce "
                                    "the amount reserved for recordings on %s, or free up space on %s."),
                                 dvr::quote(space->path()), dvr::quote(space->id()))};
}

dvr::UString DirectoryNotFoundProblem::shortDescription() const
{
    return problemText("Folder not found");
}

std::pair<dvr::UString, dvr::UString> DirectoryNotFoundProblem::doDescription() const
{
    return {dvr::UString::format(
                problemText("The folder %s is specified in the configuration file but was not found on the disk."),
                dvr::quote(getRecordingSpace()->path())),
            problemText("This might prevent recording when trying to record to the missing folder.")};
}

void DirectoryNotFoundProblem::doUpdateSolutions()
{
    addSolution(new CreateRecordingSpaceSolution(getRecordingSpace(), false));
}

dvr::UString DatabaseNotCreatedProblem::shortDescription() const
{
    return problemText("Database file not created");
}

void DatabaseNotCreatedProblem::doUpdateSolutions()
{
    addSolution(new CreateRecordingSpaceSolution(getRecordingSpace(), true));
}

dvr::UString MultipleDatabasesProblem::shortDescription() const
{
    return problemText("Multiple database locations");
}

bool MultipleDatabasesProblem::autoFix()
{
    dvrSharedObject<Solution> const fix(new DisableAllButOneDatabaseSolution(getRecordingSpaceContainer()));
    return fix->execute();
}

std::pair<dvr::UString, dvr::UString> MultipleDatabasesProblem::doDescription() const
{
    return {problemText("The database location is set on multiple storages."),
            problemText("Only the first database defined in the settings files will be used.")};
}

void MultipleDatabasesProblem::doUpdateSolutions()
{
    addSolution(new DisableAllButOneDatabaseSolution(getRecordingSpaceContainer()));
}

dvr::UString PartitionConflictProblem::shortDescription() const
{
    return problemText("Partition conflict");
}

std::pair<dvr::UString, dvr::UString> PartitionConflictProblem::doDescription() const
{
    return {dvr::UString::format(problemText("Folders %s and %s reside on the same partition (%s)."),
                                 dvr::quote(getSpaceA()->path()), dvr::quote(getSpaceB()->path()),
                                 getSpaceA()->partition()),
            problemText("The available space will not be calculated correctly.")};
}

dvr::UString NoDatabaseDirProblem::shortDescription() const
{
    return problemText("Database location not set");
}

bool NoDatabaseDirProblem::autoFix()
{
    dvrSharedObject<Solution> const fix(new CreateDatabaseSolution(getRecordingSpaceContainer()));
    return fix->execute();
}

std::pair<dvr::UString, dvr::UString> NoDatabaseDirProblem::doDescription() const
{
    return {problemText("Location for the database is not set."), problemText("Nothing will be recorded.")};
}

void NoDatabaseDirProblem::doUpdateSolutions()
{
    addSolution(new CreateDatabaseSolution(getRecordingSpaceContainer()));
}

dvr::UString NoDatabaseProblem::shortDescription() const
{
    return problemText("Missing database");
}

bool NoDatabaseProblem::autoFix()
{
    dvrSharedObject<Solution> const fix(new CreateDatabaseSolution(getRecordingSpaceContainer()));
    return fix->execute();
}

std::pair<dvr::UString, dvr::UString> NoDatabaseProblem::doDescription() const
{
    return {problemText("The database file was not found."), problemText("Nothing will be recorded.")};
}

void NoDatabaseProblem::doUpdateSolutions()
{
    addSolution(new CreateDatabaseSolution(getRecordingSpaceContainer()));
}

dvr::UString NoRecordingSpaceProblem::shortDescription() const
{
    return problemText("Missing storage");
}

std::pair<dvr::UString, dvr::UString> NoRecordingSpaceProblem::doDescription() const
{
    return {problemText("Storage has not been set."), problemText("Nothing is recorded until you add a storage unit.")};
}

dvr::UString RecordingsDirNotInSettingsProblem::shortDescription() const
{
    return problemText("Unconfigured storage unit");
}

std::pair<dvr::UString, dvr::UString> RecordingsDirNotInSettingsProblem::doDescription() const
{
    return {dvr::UString::format(problemText("Storage unit exists in the folder %s but is not enabled."),
                                 dvr::quote(getParamB())),
            {}};
}

void RecordingsDirNotInSettingsProblem::doUpdateSolutions()
{
    addSolution(new AddRecordingSpaceSolution(getRecordingSpaceContainer(), getParamA(), false));
}

dvr::UString SpaceSetToBeDeletedProblem::shortDescription() const
{
    return problemText("Storage set to be removed");
}

std::pair<dvr::UString, dvr::UString> SpaceSetToBeDeletedProblem::doDescription() const
{
    return {dvr::UString::format(problemText("Storage unit in the folder %s is set to be removed."), dvr::quote(getParamB())),
            {}};
}

void SpaceSetToBeDeletedProblem::doUpdateSolutions()
{
    addSolution(new AddRecordingSpaceSolution(getRecordingSpaceContainer(), getParamA(), true));
}
