// The registry of the daemon's built-in check cases: its own list, apart from the test list the
// project's test executables use, filled by static registrar objects before main runs.
#pragma once

#include <UnitTest++/ExecuteTest.h>
#include <UnitTest++/MemoryOutStream.h>
#include <UnitTest++/Test.h>
#include <UnitTest++/TestDetails.h>
#include <UnitTest++/TestList.h>
#include <UnitTest++/TestResults.h>
#include <UnitTest++/UnitTestPP.h>

#include <exception>

namespace dvr {

// One group of check cases: the name of its check file, which failure reports show with the line
// of the failed check, and its place among the groups. Groups run in ascending rank; the cases of
// one rank run in the order they registered. Rank 0 holds the cases of the runtime's own units
// (runtime_checks.cpp); the groups of the general self-check unit follow with ranks 1 to 16.
// A group that names a list of its own joins that list instead, in registration order: for runs of
// cases that are not the daemon's own.
struct SelfCheckGroup {
    char const* file;
    int rank;
    UnitTest::TestList* list = nullptr;
};

// Every registered check case in run order, in the suite "DefaultSuite". Built on the first call,
// which must come after static initialisation (in main or later); a case registered after that is
// appended at the end. The list never owns its cases, which are static objects living until exit.
// Main thread only.
UnitTest::TestList const& getSelfChecks();

// The static registrar of one check case: appends it to its group's own list when the group names
// one, otherwise remembers it under the group's rank for the list that getSelfChecks builds. Made
// only during static initialisation (by the macros below).
class SelfCheckAdder {
public:
    SelfCheckAdder(UnitTest::Test& check, SelfCheckGroup const& group);
};

} // namespace dvr

// Why the order is kept by rank and not by the order of registration alone: the cases of one group
// live in one source file and register in their order there, but the order in which the static
// objects of different source files are built is up to the linker. The ranks fix the order of the
// groups whatever it chose.

// Defines and registers the check case Name of Group (a dvr::SelfCheckGroup constant); the
// function body follows the macro. Checks inside are UnitTest++'s (CHECK, CHECK_EQUAL, ...).
#define DVR_SELF_CHECK(Group, Name)                                                                                    \
    namespace {                                                                                                        \
    class SelfCheck##Name : public UnitTest::Test {                                                                    \
    public:                                                                                                            \
        SelfCheck##Name() : UnitTest::Test(#Name, "DefaultSuite", (Group).file, __LINE__) {}                           \
                                                                                                                       \
    private:                                                                                                           \
        void RunImpl() const override;                                                                                 \
    } selfCheck##Name##Instance;                                                                                       \
    dvr::SelfCheckAdder selfCheck##Name##Adder(selfCheck##Name##Instance, (Group));                                    \
    }                                                                                                                  \
    void SelfCheck##Name::RunImpl() const

// As DVR_SELF_CHECK, for a case that runs on a fresh Fixture object built before each run and
// destroyed after it; the body is a member of a class derived from Fixture. An exception from the
// fixture's constructor or destructor is reported as a failure of the case.
#define DVR_SELF_CHECK_FIXTURE(Group, Fixture, Name)                                                                   \
    namespace {                                                                                                        \
    class Fixture##Name##Helper : public Fixture {                                                                     \
    public:                                                                                                            \
        explicit Fixture##Name##Helper(UnitTest::TestDetails const& details) : m_details(details) {}                   \
        Fixture##Name##Helper(Fixture##Name##Helper const&) = delete;                                                  \
        Fixture##Name##Helper& operator=(Fixture##Name##Helper const&) = delete;                                       \
        void RunImpl();                                                                                                \
        UnitTest::TestDetails const& m_details;                                                                        \
    };                                                                                                                 \
    class SelfCheck##Fixture##Name : public UnitTest::Test {                                                           \
    public:                                                                                                            \
        SelfCheck##Fixture##Name() : UnitTest::Test(#Name, "DefaultSuite", (Group).file, __LINE__) {}                  \
                                                                                                                       \
    private:                                                                                                           \
        void RunImpl() const override                                                                                  \
        {                                                                                                              \
            bool constructed = false;                                                                                  \
            try {                                                                                                      \
                Fixture##Name##Helper helper(m_details);                                                               \
                constructed = true;                                                                                    \
                UnitTest::ExecuteTest(helper, m_details, false);                                                       \
            } catch (UnitTest::AssertException const&) {                                                               \
            } catch (std::exception const& e) {                                                                        \
                UnitTest::MemoryOutStream stream;                                                                      \
                stream << "Unhandled exception: " << e.what();                                                         \
                UnitTest::CurrentTest::Results()->OnTestFailure(m_details, stream.GetText());                          \
            } catch (...) {                                                                                            \
                UnitTest::CurrentTest::Results()->OnTestFailure(                                                       \
                    m_details, constructed ? "Unhandled exception while destroying fixture " #Fixture                  \
                                           : "Unhandled exception while constructing fixture " #Fixture);              \
            }                                                                                                          \
        }                                                                                                              \
    } selfCheck##Fixture##Name##Instance;                                                                              \
    dvr::SelfCheckAdder selfCheck##Fixture##Name##Adder(selfCheck##Fixture##Name##Instance, (Group));                  \
    }                                                                                                                  \
    void Fixture##Name##Helper::RunImpl()
