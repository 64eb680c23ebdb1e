// The problems of the storage configuration: those of one recording space and those of the set.
#pragma once

#include "store/spaces/problem.h"

class RecordingSpace;
class RecordingSpaceContainer;

// A problem of one recording space, which owns it through its problem list. Not auto-fixable unless
// a kind says so; an auto-fixable kind is fixed by creating the space's folder (and database).
class RecordingSpaceProblem : public Problem {
public:
    explicit RecordingSpaceProblem(RecordingSpace* space) : m_space(space) {}

    void updateSolutions() override;
    bool autoFixable() const override { return false; }
    bool autoFix() override;

    RecordingSpace* getRecordingSpace() { return m_space; }
    RecordingSpace const* getRecordingSpace() const { return m_space; }

protected:
    std::pair<dvr::UString, dvr::UString> doDescription() const override { return {}; }
    // Adds the kind's solutions, in order.
    virtual void doUpdateSolutions() {}

private:
    RecordingSpace* m_space;
};

// A problem of the set of spaces; spaceA and spaceB name the spaces it is about (or null), paramA an
// id and paramB that id's folder for the kinds that use them.
class RecordingSpaceContainerProblem : public Problem {
public:
    RecordingSpaceContainerProblem(RecordingSpaceContainer* container, RecordingSpace* spaceA,
                                   RecordingSpace* spaceB, dvr::UString paramA, dvr::UString paramB)
        : m_container(container), m_spaceA(spaceA), m_spaceB(spaceB), m_paramA(std::move(paramA)),
          m_paramB(std::move(paramB))
    {
    }

    dvr::UString shortDescription() const override { return {}; }
    void updateSolutions() override;
    // The base has no fix: reaching it for a kind that claims to be auto-fixable is an internal error.
    bool autoFix() override;

    RecordingSpaceContainer* getRecordingSpaceContainer() const { return m_container; }
    RecordingSpace* getSpaceA() const { return m_spaceA; }
    RecordingSpace* getSpaceB() const { return m_spaceB; }
    dvr::UString getParamA() const { return m_paramA; }
    dvr::UString getParamB() const { return m_paramB; }

protected:
    std::pair<dvr::UString, dvr::UString> doDescription() const override { return {}; }
    virtual void doUpdateSolutions() {}

private:
    RecordingSpaceContainer* m_container;
    RecordingSpace* m_spaceA;
    RecordingSpace* m_spaceB;
    dvr::UString m_paramA;
    dvr::UString m_paramB;
};

// Page files lie beyond the reservation: reducing a reservation frees no disk space.
class dsUnusedPagesProblem : public RecordingSpaceProblem {
public:
    using RecordingSpaceProblem::RecordingSpaceProblem;
    dvr::UString shortDescription() const override;
    int priority() const override { return 0; }

protected:
    std::pair<dvr::UString, dvr::UString> doDescription() const override;
    void doUpdateSolutions() override;
};

// The disk cannot hold the reservation.
class InsufficientSpaceProblem : public RecordingSpaceProblem {
public:
    using RecordingSpaceProblem::RecordingSpaceProblem;
    dvr::UString shortDescription() const override;
    int priority() const override { return 2; }

protected:
    std::pair<dvr::UString, dvr::UString> doDescription() const override;
};

// The folder is missing; fixed by creating it.
class DirectoryNotFoundProblem : public RecordingSpaceProblem {
public:
    using RecordingSpaceProblem::RecordingSpaceProblem;
    dvr::UString shortDescription() const override;
    int priority() const override { return 4; }
    bool autoFixable() const override { return true; }

protected:
    std::pair<dvr::UString, dvr::UString> doDescription() const override;
    void doUpdateSolutions() override;
};

// The database space has no index database; fixed by creating the folder and the database. Only its
// label describes it.
class DatabaseNotCreatedProblem : public RecordingSpaceProblem {
public:
    using RecordingSpaceProblem::RecordingSpaceProblem;
    dvr::UString shortDescription() const override;
    int priority() const override { return 5; }
    bool autoFixable() const override { return true; }

protected:
    void doUpdateSolutions() override;
};

// More than one space is marked as the database location; fixed by keeping the first.
class MultipleDatabasesProblem : public RecordingSpaceContainerProblem {
public:
    explicit MultipleDatabasesProblem(RecordingSpaceContainer* container)
        : RecordingSpaceContainerProblem(container, nullptr, nullptr, {}, {})
    {
    }
    dvr::UString shortDescription() const override;
    int priority() const override { return 3; }
    bool autoFixable() const override { return true; }
    bool autoFix() override;

protected:
    std::pair<dvr::UString, dvr::UString> doDescription() const override;
    void doUpdateSolutions() override;
};

// Two spaces lie on one disk partition (space A and space B), so free space is counted twice.
class PartitionConflictProblem : public RecordingSpaceContainerProblem {
public:
    PartitionConflictProblem(RecordingSpaceContainer* container, RecordingSpace* spaceA, RecordingSpace* spaceB)
        : RecordingSpaceContainerProblem(container, spaceA, spaceB, {}, {})
    {
    }
    dvr::UString shortDescription() const override;
    int priority() const override { return 5; }
    bool autoFixable() const override { return false; }

protected:
    std::pair<dvr::UString, dvr::UString> doDescription() const override;
};

// Spaces exist but none holds the database; fixed by creating it in the suggested space.
class NoDatabaseDirProblem : public RecordingSpaceContainerProblem {
public:
    explicit NoDatabaseDirProblem(RecordingSpaceContainer* container)
        : RecordingSpaceContainerProblem(container, nullptr, nullptr, {}, {})
    {
    }
    dvr::UString shortDescription() const override;
    int priority() const override { return 6; }
    bool autoFixable() const override { return true; }
    bool autoFix() override;

protected:
    std::pair<dvr::UString, dvr::UString> doDescription() const override;
    void doUpdateSolutions() override;
};

// The first database space has no database; fixed by creating it.
class NoDatabaseProblem : public RecordingSpaceContainerProblem {
public:
    explicit NoDatabaseProblem(RecordingSpaceContainer* container)
        : RecordingSpaceContainerProblem(container, nullptr, nullptr, {}, {})
    {
    }
    dvr::UString shortDescription() const override;
    int priority() const override { return 7; }
    bool autoFixable() const override { return true; }
    bool autoFix() override;

protected:
    std::pair<dvr::UString, dvr::UString> doDescription() const override;
    void doUpdateSolutions() override;
};

// No space is configured: nothing is recorded.
class NoRecordingSpaceProblem : public RecordingSpaceContainerProblem {
public:
    explicit NoRecordingSpaceProblem(RecordingSpaceContainer* container)
        : RecordingSpaceContainerProblem(container, nullptr, nullptr, {}, {})
    {
    }
    dvr::UString shortDescription() const override;
    int priority() const override { return 8; }
    bool autoFixable() const override { return false; }

protected:
    std::pair<dvr::UString, dvr::UString> doDescription() const override;
};

// A capture folder on disk (id, folder) has no space in the settings.
class RecordingsDirNotInSettingsProblem : public RecordingSpaceContainerProblem {
public:
    RecordingsDirNotInSettingsProblem(RecordingSpaceContainer* container, dvr::UString id, dvr::UString folder)
        : RecordingSpaceContainerProblem(container, nullptr, nullptr, std::move(id), std::move(folder))
    {
    }
    dvr::UString shortDescription() const override;
    int priority() const override { return 9; }
    bool autoFixable() const override { return false; }

protected:
    std::pair<dvr::UString, dvr::UString> doDescription() const override;
    void doUpdateSolutions() override;
};

// A capture folder on disk (id, folder) belongs to a space removed from the set, which the next apply
// deletes.
class SpaceSetToBeDeletedProblem : public RecordingSpaceContainerProblem {
public:
    SpaceSetToBeDeletedProblem(RecordingSpaceContainer* container, dvr::UString id, dvr::UString folder)
        : RecordingSpaceContainerProblem(container, nullptr, nullptr, std::move(id), std::move(folder))
    {
    }
    dvr::UString shortDescription() const override;
    int priority() const override { return 10; }
    bool autoFixable() const override { return false; }

protected:
    std::pair<dvr::UString, dvr::UString> doDescription() const override;
    void doUpdateSolutions() override;
};
