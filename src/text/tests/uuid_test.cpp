// Tests of UUID values: version and variant bits, the text form, copies and uniqueness across threads.
#include "text/uuid.h"

#include "text/ustring.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>
#include <boost/uuid/uuid_io.hpp>

#include <cctype>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

SUITE(UUID)
{
    TEST(NewUuidIsRandomVersionFour)
    {
        // Many draws are needed because a random value can have the right bits by chance: the
        // version digit alone would be right in 1 of 16.
        for (int i = 0; i < 200; ++i) {
            dvr::UUID const id;
            // The upper half of byte 6 holds the version, 4, and the top two bits of byte 8 are
            // 10. In the text these are the digits at offsets 14 and 19, the latter being 8, 9, a
            // or b; both are checked again below.
            CHECK_CASE(i, (id.data[6] & 0xF0) == 0x40);
            CHECK_CASE(i, (id.data[8] & 0xC0) == 0x80);

            std::ostringstream text;
            text << id;
            std::string const form = text.str();
            // 16 bytes make 32 hexadecimal digits, and four hyphens bring the length to 36.
            CHECK_CASE_EQUAL(i, 36u, form.size());
            for (std::size_t at = 0; at < form.size(); ++at) {
                bool const hyphen = at == 8 || at == 13 || at == 18 || at == 23;
                char const c = form[at];
                // Only small letters are accepted as hexadecimal digits.
                CHECK_CASE(form, hyphen ? c == '-' : (std::isdigit(c) || (c >= 'a' && c <= 'f')));
            }
            CHECK_CASE(form, form[14] == '4');
            CHECK_CASE(form, std::string("89ab").find(form[19]) != std::string::npos);

            // The text form reads back to the same bytes.
            boost::uuids::uuid back;
            std::istringstream(form) >> back;
            CHECK_CASE(form, back == id);
        }
    }

    TEST(CopiesAreEqualAndNewOnesDiffer)
    {
        dvr::UUID const first;
        dvr::UUID const second;
        CHECK(first != second);
        dvr::UUID copy(first);
        CHECK(copy == first);
        copy = second;
        CHECK(copy == second);
        // Equal values must not order before each other in either direction; the std::set in the
        // next test relies on this to recognise duplicates.
        CHECK(!(copy < second) && !(second < copy));
    }

    TEST(UniqueAcrossThreads)
    {
        constexpr int threadCount = 8;
        constexpr int perThread = 2000;
        // The outer vector gets its full size before any thread starts, so its elements never
        // move, and each thread fills only its own one. That is why no lock is needed.
        std::vector<std::vector<dvr::UUID>> drawn(threadCount);
        std::vector<std::thread> threads;
        // The lambda takes t by value because the loop goes on changing it while the threads run.
        for (int t = 0; t < threadCount; ++t)
            threads.emplace_back([&drawn, t] {
                drawn[t].reserve(perThread);
                for (int i = 0; i < perThread; ++i)
                    drawn[t].emplace_back();
            });
        // All threads have to be joined before their vectors are read below.
        for (std::thread& thread : threads)
            thread.join();

        // The set drops duplicates, so a single repeated value among the 8 * 2000 = 16000 makes
        // its size too small.
        std::set<dvr::UUID> all;
        for (auto const& ids : drawn)
            all.insert(ids.begin(), ids.end());
        CHECK_EQUAL(static_cast<std::size_t>(threadCount * perThread), all.size());
    }

    TEST(TypeNames)
    {
        // Width and sign do not show in the names: the integer types listed share "int" and the
        // floating-point types "float". bool keeps a name of its own, and char* counts as a string
        // like the two string classes.
        struct Case {
            char const* name;
            dvr::UString actual;
        } const cases[] = {
            {"uuid", dvr::getTypeName<dvr::UUID>()},
            {"bool", dvr::getTypeName<bool>()},
            {"int", dvr::getTypeName<short>()},
            {"int", dvr::getTypeName<unsigned short>()},
            {"int", dvr::getTypeName<int>()},
            {"int", dvr::getTypeName<unsigned int>()},
            {"int", dvr::getTypeName<long>()},
            {"int", dvr::getTypeName<unsigned long>()},
            {"int", dvr::getTypeName<long long>()},
            {"int", dvr::getTypeName<unsigned long long>()},
            {"float", dvr::getTypeName<float>()},
            {"float", dvr::getTypeName<double>()},
            {"float", dvr::getTypeName<long double>()},
            {"string", dvr::getTypeName<std::string>()},
            {"string", dvr::getTypeName<dvr::UString>()},
            {"string", dvr::getTypeName<char*>()},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.name, std::string(c.name), c.actual.getUTF8());
    }
}
