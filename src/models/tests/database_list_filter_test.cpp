// List filters: the WHERE terms each filter writes, validity, and the ownership of a filter set.
#include "models/database_list_filter.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <memory>
#include <string>
#include <vector>

namespace filter_test {

using dvr::UString;

UString u(char const* text)
{
    return UString::fromUTF8(text);
}

// The default table of the helpers below, which is why most expected texts start with "taulu.".
UString const taulu("taulu");

// Returns an owning raw pointer, as do the helpers below: the caller hands it to a shared_ptr or
// to a filter set. With exact the term compares with =, otherwise with LIKE.
KDatabaseListFilter* simple(char const* column, KVariant value, bool exact, UString const& table = taulu)
{
    return new KDatabaseSimpleFilter(u(column), value, table, exact);
}

// The value travels as wxLongLong, so one beyond 32 bits, such as 9000000000, reaches the text
// whole.
KDatabaseListFilter* numeric(char const* column, std::int64_t value, KDatabaseNumCompareFilter::Type type,
                             UString const& table = taulu)
{
    return new KDatabaseNumCompareFilter(u(column), wxLongLong(value), type, table);
}

// The values become OR terms in the order given, repeats included. An empty list gives the filter
// without values, whose text is "()".
KDatabaseListFilter* multi(char const* column, std::vector<char const*> const& values, UString const& table = taulu)
{
    auto* const filter = new KDatabaseMultiFilter(u(column), table);
    for (char const* value : values)
        filter->addValue(KVariant(u(value)));
    return filter;
}

// The set takes over the members, so a caller must not delete them or put one in two sets. A null
// member is passed on as it is, to show that add() ignores it.
KDatabaseListFilter* set(std::vector<KDatabaseListFilter*> const& members)
{
    auto* const filter = new KDatabaseFilterSet;
    for (KDatabaseListFilter* member : members)
        filter->add(member);
    return filter;
}

// Counts its destructions.
class CountedFilter : public KDatabaseListFilter {
public:
    // Keeps a reference, so the counter has to outlive every filter that counts into it.
    explicit CountedFilter(int& destroyed) : m_destroyed(destroyed) {}
    ~CountedFilter() override { ++m_destroyed; }
    bool isValid() const override { return true; }
    UString toString() const override { return UString("x"); }

private:
    int& m_destroyed;
};

// Validity and text are checked apart: an invalid filter still writes a text, such as "taulu. = 1"
// without a column. The date-time cases show milliseconds turned into seconds, 1500 giving 1,
// while -1500 gives -1 because it lies before 1970. The comparison cast from 5 matches no
// operator, so column and value meet without one, as "taulu.id1".
TEST(FilterTextsAndValidity)
{
    using Num = KDatabaseNumCompareFilter;
    struct Case {
        char const* name;
        // Shared rather than unique, because the vector copies its elements out of the initializer
        // list and a unique_ptr cannot be copied.
        std::shared_ptr<KDatabaseListFilter> filter;
        bool valid;
        char const* text;
    };
    std::vector<Case> const cases = {
        {"equality", std::shared_ptr<KDatabaseListFilter>(simple("id", KVariant(100), true)), true, "taulu.id = 100"},
        {"like", std::shared_ptr<KDatabaseListFilter>(simple("name", KVariant(UString("aaa")), false)), true,
         "taulu.name LIKE 'aaa'"},
        {"like of an integer", std::shared_ptr<KDatabaseListFilter>(simple("id", KVariant(100), false)), true,
         "taulu.id LIKE 100"},
        {"quotes in a value",
         std::shared_ptr<KDatabaseListFilter>(simple("name", KVariant(UString("a\"b'c")), true)), true,
         "taulu.name = 'a\"b''c'"},
        {"wildcards pass", std::shared_ptr<KDatabaseListFilter>(simple("name", KVariant(UString("a%_")), false)),
         true, "taulu.name LIKE 'a%_'"},
        {"date-time", std::shared_ptr<KDatabaseListFilter>(simple("t", KVariant(wxDateTime(wxLongLong(1500))), true)),
         true, "taulu.t = 1"},
        {"date-time before 1970",
         std::shared_ptr<KDatabaseListFilter>(simple("t", KVariant(wxDateTime(wxLongLong(-1500))), true)), true,
         "taulu.t = -1"},
        {"invalid value", std::shared_ptr<KDatabaseListFilter>(simple("id", KVariant(), true)), false, "taulu.id = "},
        {"no column", std::shared_ptr<KDatabaseListFilter>(simple("", KVariant(1), true)), false, "taulu. = 1"},
        {"no table", std::shared_ptr<KDatabaseListFilter>(simple("id", KVariant(1), true, UString())), false,
         ".id = 1"},
        {"greater", std::shared_ptr<KDatabaseListFilter>(numeric("id", 100, Num::Greater)), true, "taulu.id > 100"},
        {"at least", std::shared_ptr<KDatabaseListFilter>(numeric("id", 100, Num::GreaterOrEqual)), true,
         "taulu.id >= 100"},
        {"less than negative", std::shared_ptr<KDatabaseListFilter>(numeric("id", -1, Num::Less)), true,
         "taulu.id < -1"},
        {"at most 64-bit", std::shared_ptr<KDatabaseListFilter>(numeric("id", 9000000000LL, Num::LessOrEqual)), true,
         "taulu.id <= 9000000000"},
        {"equal", std::shared_ptr<KDatabaseListFilter>(numeric("id", 0, Num::Equal)), true, "taulu.id = 0"},
        {"numeric without names", std::shared_ptr<KDatabaseListFilter>(numeric("", 1, Num::Equal, UString())), false,
         ". = 1"},
        {"unknown comparison",
         std::shared_ptr<KDatabaseListFilter>(numeric("id", 1, static_cast<Num::Type>(5))), false, "taulu.id1"},
        {"multi", std::shared_ptr<KDatabaseListFilter>(multi("name", {"aaa", "bbb"})), true,
         "(taulu.name LIKE 'aaa' OR taulu.name LIKE 'bbb')"},
        {"multi of one", std::shared_ptr<KDatabaseListFilter>(multi("name", {"aaa"})), true,
         "(taulu.name LIKE 'aaa')"},
        {"multi repeats a value", std::shared_ptr<KDatabaseListFilter>(multi("n", {"a", "a"})), true,
         "(taulu.n LIKE 'a' OR taulu.n LIKE 'a')"},
        {"multi without values", std::shared_ptr<KDatabaseListFilter>(multi("name", {})), false, "()"},
        {"multi without names", std::shared_ptr<KDatabaseListFilter>(multi("", {"a"}, UString())), true,
         "(. LIKE 'a')"},
        {"set", std::shared_ptr<KDatabaseListFilter>(set({simple("id", KVariant(100), true),
                                                          numeric("id", 100, Num::GreaterOrEqual)})),
         true, "(taulu.id = 100 OR taulu.id >= 100)"},
        {"set of one", std::shared_ptr<KDatabaseListFilter>(set({simple("id", KVariant(1), true)})), true,
         "(taulu.id = 1)"},
        {"set with an invalid member", std::shared_ptr<KDatabaseListFilter>(set({multi("name", {})})), true, "(())"},
        {"empty set", std::shared_ptr<KDatabaseListFilter>(set({})), false, ""},
        {"set ignores null", std::shared_ptr<KDatabaseListFilter>(set({nullptr})), false, ""},
    };
    for (Case const& c : cases) {
        CHECK_CASE_EQUAL(c.name, c.valid, c.filter->isValid());
        CHECK_CASE_EQUAL(c.name, std::string(c.text), c.filter->toString().getUTF8());
        // Asks twice for the text: writing it must not change the filter, or the second text would
        // differ.
        CHECK_CASE_EQUAL(c.name, c.filter->toString().getUTF8(), c.filter->toString().getUTF8());
    }
}

TEST(AFilterSetDestroysEachMemberOnce)
{
    // Declared outside the block so that it outlives the sets and can be read after their
    // destruction.
    int destroyed = 0;
    {
        KDatabaseFilterSet outer;
        outer.add(new CountedFilter(destroyed));
        // On the heap, because outer takes ownership of it; outer itself can live on the stack as
        // no set owns it.
        auto* const inner = new KDatabaseFilterSet;
        inner->add(new CountedFilter(destroyed));
        outer.add(inner);
        // Each set writes its own parentheses, so the nested one stays a single term of the outer
        // OR.
        CHECK_EQUAL("(x OR (x))", outer.toString().getUTF8());
    }
    // One filter was held directly and one through the inner set; a count below 2 would mean that
    // a member leaked.
    CHECK_EQUAL(2, destroyed);
}

} // namespace filter_test
