// The storage solutions: the actions that resolve storage problems.
#pragma once

#include "store/spaces/solution.h"

class RecordingSpace;
class RecordingSpaceContainer;

// A solution acting on one recording space, held elsewhere.
class RecordingSpaceSolution : public Solution {
public:
    RecordingSpaceSolution(RecordingSpace* space, dvr::UString description, dvr::UString shortDescription)
        : Solution(std::move(description), std::move(shortDescription)), m_space(space)
    {
    }

protected:
    RecordingSpace* space() const { return m_space; }

private:
    RecordingSpace* m_space;
};

// A solution acting on the set of recording spaces, held elsewhere.
class RecordingSpaceContainerSolution : public Solution {
public:
    RecordingSpaceContainerSolution(RecordingSpaceContainer* container, dvr::UString description,
                                    dvr::UString shortDescription)
        : Solution(std::move(description), std::move(shortDescription)), m_container(container)
    {
    }

protected:
    RecordingSpaceContainer* container() const { return m_container; }

private:
    RecordingSpaceContainer* m_container;
};

// Creates the space's folder and, when asked, its index database; then shrinks a reservation the
// disk cannot hold to the maximum.
class CreateRecordingSpaceSolution : public RecordingSpaceSolution {
public:
    CreateRecordingSpaceSolution(RecordingSpace* space, bool createDatabase);

protected:
    bool onExecute(Progress progress) override;

private:
    bool m_createDatabase;
};

// Reserves all that is available; fails when nothing is.
class ReserveRecordingSpaceSolution : public RecordingSpaceSolution {
public:
    explicit ReserveRecordingSpaceSolution(RecordingSpace* space);

protected:
    bool onExecute(Progress progress) override;
};

// Reserves one page per page file in the folder (as far as the disk allows).
class dsReserveUnusedSolution : public RecordingSpaceSolution {
public:
    explicit dsReserveUnusedSolution(RecordingSpace* space);

protected:
    bool onExecute(Progress progress) override;
};

// Destroys the page files beyond the reservation, newest page first, each after the index rows that
// point into it or beyond are deleted, reporting progress per page. Destructive.
class dsRemoveUnusedSolution : public RecordingSpaceSolution {
public:
    explicit dsRemoveUnusedSolution(RecordingSpace* space);
    bool isDestructive() const override { return true; }

protected:
    bool onExecute(Progress progress) override;
};

// Marks the suggested space as the database location and creates its folder and database.
class CreateDatabaseSolution : public RecordingSpaceContainerSolution {
public:
    explicit CreateDatabaseSolution(RecordingSpaceContainer* container);

protected:
    bool onExecute(Progress progress) override;
};

// Keeps the database mark on the first marked space only. Always succeeds.
class DisableAllButOneDatabaseSolution : public RecordingSpaceContainerSolution {
public:
    explicit DisableAllButOneDatabaseSolution(RecordingSpaceContainer* container);

protected:
    bool onExecute(Progress progress) override;
};

// Adds a space for id in its capture folder; the only space of the set becomes the database location.
// revert only chooses the label (a space set to be removed is taken back).
class AddRecordingSpaceSolution : public RecordingSpaceContainerSolution {
public:
    AddRecordingSpaceSolution(RecordingSpaceContainer* container, dvr::UString id, bool revert);

protected:
    bool onExecute(Progress progress) override;

private:
    dvr::UString m_id;
};
