// Services: installing and putting back implementations, the stand-in and the assertion of a call to
// a missing service, and the table of services that start-up checks.
#include "runtime/service.h"

#include "testing/assert_capture.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A service whose absence fails, answering 0 when none is installed.
class CountingService {
public:
    // The name appears in the assertion about a missing service and in the list from
    // missingServices(), so the tests below compare against this exact text.
    static constexpr char serviceName[] = "test counter";
    static constexpr dvr::ServiceAbsence absence = dvr::ServiceAbsence::Fails;
    // Only declared here, because its definition needs Fixed, which in turn needs this class to be
    // complete.
    static CountingService& standIn();

    virtual int value() = 0;

protected:
    // Protected and not virtual: nobody can delete a service through its interface, so whoever
    // made an implementation keeps owning it.
    ~CountingService() = default;
};

// A service a program may lack, answering -1 when none is installed.
class Optional {
public:
    static constexpr char serviceName[] = "test optional";
    static constexpr dvr::ServiceAbsence absence = dvr::ServiceAbsence::Allowed;
    static Optional& standIn();

    virtual int value() = 0;

protected:
    ~Optional() = default;
};

// One implementation for both interfaces. The number it answers tells the tests which instance is
// currently installed.
template <typename Service> class Fixed : public Service {
public:
    explicit Fixed(int value) : m_value(value) {}
    int value() override { return m_value; }

private:
    int const m_value;
};

CountingService& CountingService::standIn()
{
    // A local static is made on the first call and stays until the program ends, so the returned
    // reference does not dangle.
    static Fixed<CountingService> s_standIn(0);
    return s_standIn;
}

Optional& Optional::standIn()
{
    static Fixed<Optional> s_standIn(-1);
    return s_standIn;
}

} // namespace

SUITE(Service)
{
    TEST(InstallingGivesBackThePreviousAndScopesPutItBack)
    {
        Fixed<CountingService> one(1);
        Fixed<CountingService> two(2);
        // Expects an empty slot at the start, so every test that installs a counter must take it
        // out again.
        CHECK(dvr::installService<CountingService>(&one) == nullptr);
        CHECK(dvr::installService<CountingService>(&two) == &one);
        CHECK_EQUAL(2, dvr::service<CountingService>().value());
        {
            Fixed<CountingService> three(3);
            dvr::ScopedService<CountingService> const scoped(&three);
            CHECK(scoped.previous() == &two);
            CHECK_EQUAL(3, dvr::service<CountingService>().value());
            {
                // Null can be installed too: for this block the service counts as missing, and
                // afterwards three is back.
                dvr::ScopedService<CountingService> const none(nullptr);
                CHECK(dvr::installedService<CountingService>() == nullptr);
            }
            CHECK_EQUAL(3, dvr::service<CountingService>().value());
        }
        CHECK_EQUAL(2, dvr::service<CountingService>().value());
        {
            // Makes the implementation from the constructor argument and installs it in one step;
            // leaving the block puts two back.
            dvr::Installed<CountingService, Fixed<CountingService>> const four(4);
            CHECK(dvr::installedService<CountingService>() == &four);
        }
        CHECK_EQUAL(2, dvr::service<CountingService>().value());
        // Getting two back shows that every scope has unwound. It also empties the slot before one
        // and two, which live on the stack, are destroyed.
        CHECK(dvr::installService<CountingService>(nullptr) == &two);
    }

    TEST(AMissingServiceAssertsUnlessAProgramMayLackIt)
    {
        dvr::testing::ExpectAsserts const asserts;
        CHECK_EQUAL(0, dvr::service<CountingService>().value());
        // Required, because the next line reads the first entry of the list.
        REQUIRE CHECK_EQUAL(1u, asserts.count());
        CHECK(asserts.asserts()[0].find("\"test counter\" is called but not installed") != std::string::npos);

        CHECK_EQUAL(-1, dvr::service<Optional>().value());
        CHECK_EQUAL(1u, asserts.count());

        // The stand-in installed on purpose: a program that chose to do without.
        dvr::ScopedService<CountingService> const without(&CountingService::standIn());
        // The same answer, 0, as from the missing service above, but now something is installed
        // and no second assertion follows.
        CHECK_EQUAL(0, dvr::service<CountingService>().value());
        CHECK_EQUAL(1u, asserts.count());
    }

    TEST(TheTableNamesTheMissingServicesWhoseAbsenceFails)
    {
        // The test program may have registered services of its own, so the expected lists are
        // built on what is missing already.
        std::vector<std::string> const before = dvr::missingServices();
        {
            dvr::ServiceRegistration const counter = dvr::ServiceRegistration::of<CountingService>();
            // A second registration of the same service must not make its name appear twice.
            dvr::ServiceRegistration const twice = dvr::ServiceRegistration::of<CountingService>();
            dvr::ServiceRegistration const optional = dvr::ServiceRegistration::of<Optional>();
            std::vector<std::string> expected = before;
            expected.push_back("test counter");
            // missingServices() returns its names sorted, so the added name has to be moved to its
            // place before comparing.
            std::sort(expected.begin(), expected.end());
            CHECK(dvr::missingServices() == expected);

            Fixed<CountingService> one(1);
            dvr::ScopedService<CountingService> const installed(&one);
            // Still registered but now installed, the counter leaves the list again.
            CHECK(dvr::missingServices() == before);
        }
        // The registrations have ended with the block, so the counter is not reported although it
        // is no longer installed.
        CHECK(dvr::missingServices() == before);
    }
}
