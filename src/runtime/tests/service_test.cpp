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
class Counter {
public:
    static constexpr char serviceName[] = "test counter";
    static constexpr dvr::ServiceAbsence absence = dvr::ServiceAbsence::Fails;
    static Counter& standIn();

    virtual int value() = 0;

protected:
    ~Counter() = default;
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

template <typename Service> class Fixed : public Service {
public:
    explicit Fixed(int value) : m_value(value) {}
    int value() override { return m_value; }

private:
    int const m_value;
};

Counter& Counter::standIn()
{
    static Fixed<Counter> s_standIn(0);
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
        Fixed<Counter> one(1);
        Fixed<Counter> two(2);
        CHECK(dvr::installService<Counter>(&one) == nullptr);
        CHECK(dvr::installService<Counter>(&two) == &one);
        CHECK_EQUAL(2, dvr::service<Counter>().value());
        {
            Fixed<Counter> three(3);
            dvr::ScopedService<Counter> const scoped(&three);
            CHECK(scoped.previous() == &two);
            CHECK_EQUAL(3, dvr::service<Counter>().value());
            {
                dvr::ScopedService<Counter> const none(nullptr);
                CHECK(dvr::installedService<Counter>() == nullptr);
            }
            CHECK_EQUAL(3, dvr::service<Counter>().value());
        }
        CHECK_EQUAL(2, dvr::service<Counter>().value());
        {
            dvr::Installed<Counter, Fixed<Counter>> const four(4);
            CHECK(dvr::installedService<Counter>() == &four);
        }
        CHECK_EQUAL(2, dvr::service<Counter>().value());
        CHECK(dvr::installService<Counter>(nullptr) == &two);
    }

    TEST(AMissingServiceAssertsUnlessAProgramMayLackIt)
    {
        dvr::testing::ExpectAsserts const asserts;
        CHECK_EQUAL(0, dvr::service<Counter>().value());
        REQUIRE CHECK_EQUAL(1u, asserts.count());
        CHECK(asserts.asserts()[0].find("\"test counter\" is called but not installed") != std::string::npos);

        CHECK_EQUAL(-1, dvr::service<Optional>().value());
        CHECK_EQUAL(1u, asserts.count());

        // The stand-in installed on purpose: a program that chose to do without.
        dvr::ScopedService<Counter> const without(&Counter::standIn());
        CHECK_EQUAL(0, dvr::service<Counter>().value());
        CHECK_EQUAL(1u, asserts.count());
    }

    TEST(TheTableNamesTheMissingServicesWhoseAbsenceFails)
    {
        std::vector<std::string> const before = dvr::missingServices();
        {
            dvr::ServiceRegistration const counter = dvr::ServiceRegistration::of<Counter>();
            dvr::ServiceRegistration const twice = dvr::ServiceRegistration::of<Counter>();
            dvr::ServiceRegistration const optional = dvr::ServiceRegistration::of<Optional>();
            std::vector<std::string> expected = before;
            expected.push_back("test counter");
            std::sort(expected.begin(), expected.end());
            CHECK(dvr::missingServices() == expected);

            Fixed<Counter> one(1);
            dvr::ScopedService<Counter> const installed(&one);
            CHECK(dvr::missingServices() == before);
        }
        CHECK(dvr::missingServices() == before);
    }
}
