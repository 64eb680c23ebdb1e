// Item models: indexes, properties, change events processed at once on the main thread and queued
// from other threads, and the proxy that forwards a source's rows and events.
#include "models/list_model.h"
#include "models/proxy_model.h"

#include "models/tests/model_events.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <thread>
#include <vector>

namespace item_model_test {

using models_fixture::ModelEventLog;
using models_fixture::runMainLoopUntil;

// A list of rows of two columns, held in memory.
class Rows : public KListModel {
public:
    explicit Rows(int properties = 0) : m_properties(properties) {}

    int properties() const override { return m_properties; }
    int columnCount() const override { return 2; }
    // Answers with the column's own number, so a test can tell from the value which source column
    // a proxy asked for.
    KVariant columnData(int column, Role) const override { return KVariant(column); }
    int rowCount(KModelIndex const&) const override { return static_cast<int>(m_rows.size()); }
    using KListModel::data;
    // Counts its calls, which lets the proxy test prove that a hidden column never reaches the
    // source. A row or column out of range throws from at().
    KVariant data(int row, int column, Role) const override
    {
        ++dataCalls;
        return m_rows.at(row).at(column);
    }
    using KListModel::setData;
    // Stores the value before announcing it, so a listener called at once already reads the new
    // one.
    void setData(int row, int column, KVariant const& value) override
    {
        m_rows.at(row).at(column) = value;
        rowDataChanged(row, column);
    }
    // The rows exist before rowsAdded() tells the listeners, and each starts with two default
    // values.
    void insertRows(int position, int count) override
    {
        m_rows.insert(m_rows.begin() + position, count, std::vector<KVariant>(2));
        rowsAdded(position, count);
    }

    // Mutable because data() is const.
    mutable int dataCalls = 0;

private:
    int const m_properties;
    std::vector<std::vector<KVariant>> m_rows;
};

// Shows source column 1 as its column 0; source column 0 is not shown.
class SecondColumn : public KProxyModel {
public:
    // Used for what comes from the source, such as the column of a change event; -1 means the
    // proxy has no such column.
    int mapFromSourceColumn(int sourceColumn) const override { return sourceColumn == 1 ? 0 : -1; }
    // The opposite direction, used when the proxy is asked for data: its column 0 reads source
    // column 1.
    int mapToSourceColumn(int column) const override { return column == 0 ? 1 : -1; }
};

// Only the pure operations of a list.
class Bare : public KListModel {
public:
    int columnCount() const override { return 0; }
    KVariant columnData(int, Role) const override { return KVariant(); }
    int rowCount(KModelIndex const&) const override { return 0; }
    using KListModel::data;
    KVariant data(int, int, Role) const override { return KVariant(); }
};

TEST(IndexesAndProperties)
{
    Bare model;
    // Only its address matters: it supplies a non-null pointer for the comparison of indexes
    // below.
    int pointee = 0;
    struct Case {
        char const* name;
        KModelIndex index;
        bool valid;
    };
    // An index is valid only with a row and column of at least 0 and a model. The row need not
    // exist: index(3, 1) is valid although Bare has no rows.
    std::vector<Case> const cases = {
        {"default", KModelIndex(), false},
        {"row -1", KModelIndex(-1, 0, nullptr, &model), false},
        {"column -1", KModelIndex(0, -1, nullptr, &model), false},
        {"no model", KModelIndex(1, 1, nullptr, nullptr), false},
        {"made by the model", model.index(3, 1, KModelIndex()), true},
    };
    for (Case const& c : cases)
        CHECK_CASE_EQUAL(c.name, c.valid, c.index.isValid());
    CHECK(KModelIndex() == KModelIndex());
    // Same row, column and model, but the differing pointer makes the indexes unequal.
    CHECK(!(KModelIndex(1, 1, &pointee, &model) == KModelIndex(1, 1, nullptr, &model)));
    // A list is flat, so the parent (7, 7) leaves no trace in the index.
    CHECK(model.index(3, 1, KModelIndex(7, 7, nullptr, &model)) == KModelIndex(3, 1, nullptr, &model));
    CHECK(model.parent(model.index(0, 0, KModelIndex())) == KModelIndex());
    CHECK(!model.hasChildren(KModelIndex()) && !model.isContainer(KModelIndex()));

    struct PropertyCase {
        int properties;
        bool remove, insert, set;
    };
    // The properties are bits: 14 is 8 + 4 + 2 and allows all three operations, 2 alone allows
    // removal, and 1 allows none of them.
    std::vector<PropertyCase> const properties = {{0, false, false, false}, {14, true, true, true},
                                                  {2, true, false, false}, {1, false, false, false}};
    for (PropertyCase const& c : properties) {
        Rows rows(c.properties);
        CHECK_CASE_EQUAL(c.properties, c.remove, rows.canRemoveRows());
        CHECK_CASE_EQUAL(c.properties, c.insert, rows.canInsertRows());
        CHECK_CASE_EQUAL(c.properties, c.set, rows.canSetData());
    }
    CHECK(!model.canSetData());
    // The index form writes through the row form, which does nothing here, and answers true.
    CHECK(model.setData(model.index(0, 0, KModelIndex()), 1, KVariant(1)));
}

TEST(ChangesOnTheMainThreadReachListenersAtOnce)
{
    Rows model;
    ModelEventLog log(model);

    model.insertRows(0, 2);
    // The index says column 0 and the argument says 1; the event and the stored value below both
    // show column 1.
    model.setData(model.index(1, 0, KModelIndex()), 1, KVariant(5)); // the column argument decides
    // Only announces a removal and leaves the stored rows alone, so positions past the two
    // existing rows are fine here.
    model.rowsRemoved(5, 3);
    // A removal of no rows is still announced, with an empty list of indexes.
    model.rowsRemoved(2, 0);
    model.aboutToReset();
    model.resetModel();

    CHECK_EQUAL("added changed removed removed aboutToReset reset", log.typesSeen());
    REQUIRE CHECK_EQUAL(6u, log.events().size());
    CHECK_EQUAL(0, log.events()[0].position);
    CHECK_EQUAL(2, log.events()[0].count);
    CHECK_EQUAL(1, log.events()[1].row);
    CHECK_EQUAL(1, log.events()[1].column);
    CHECK_EQUAL(5, model.data(1, 1, KItemModel::DataRole).integer());
    models_fixture::SeenEvent const& removed = log.events()[2];
    CHECK_EQUAL(5, removed.position);
    CHECK_EQUAL(3, removed.count);
    // Position 5 with count 3 gives one index for each removed row, 5 to 7, all in column 0.
    std::vector<KModelIndex> const expected = {KModelIndex(5, 0, nullptr, &model), KModelIndex(6, 0, nullptr, &model),
                                               KModelIndex(7, 0, nullptr, &model)};
    CHECK(removed.indexes == expected);
    CHECK(log.events()[3].indexes.empty());
}

TEST(ChangesOnAnotherThreadAreQueuedForTheMainThread)
{
    Rows model;
    ModelEventLog log(model);
    std::thread worker([&model] {
        model.rowsAdded(KModelIndex(), 4, 2);
        model.rowsRemoved(1, 2);
    });
    // Joining first means both changes have been made by now, so an empty log proves they were
    // queued. It also keeps the log from being read while the worker could still be writing to it.
    worker.join();
    CHECK(log.events().empty());

    // Queued events are delivered only while pending events are processed; this waits until both
    // have arrived or the time limit is reached.
    CHECK(runMainLoopUntil([&log] { return log.events().size() == 2; }));
    REQUIRE CHECK_EQUAL("added removed", log.typesSeen());
    CHECK(log.events()[0].onMainThread);
    CHECK_EQUAL(4, log.events()[0].position);
    CHECK_EQUAL(2, log.events()[0].count);
    CHECK_EQUAL(2u, log.events()[1].indexes.size());
    // Removing 2 rows from position 1 covers rows 1 and 2, so the second index is row 2.
    CHECK(log.events()[1].indexes[1] == KModelIndex(2, 0, nullptr, &model));
}

TEST(AProxyForwardsItsSourceThroughTheColumnMapping)
{
    SecondColumn proxy;
    // Without a source the proxy answers with zeros and invalid values instead of failing.
    CHECK_EQUAL(0, proxy.columnCount());
    CHECK_EQUAL(0, proxy.rowCount(KModelIndex()));
    CHECK_EQUAL(0, proxy.properties());
    CHECK(!proxy.data(0, 0, KItemModel::DataRole).isValid());
    CHECK(!proxy.columnData(0, KItemModel::DataRole).isValid());

    Rows source(14);
    // Both logs are declared after the models they watch, so their destructors unbind while the
    // models still exist.
    ModelEventLog sourceLog(source);
    ModelEventLog proxyLog(proxy);
    proxy.setSourceModel(&source);
    // A second binding would deliver each source event twice, and the count of six below would not
    // hold.
    proxy.setSourceModel(&source); // bound once
    source.insertRows(0, 1);
    source.setData(0, 0, KVariant(10));
    source.setData(0, 1, KVariant(11));
    source.aboutToReset();
    source.resetModel();
    source.rowsRemoved(0, 1);

    CHECK_EQUAL(sourceLog.typesSeen(), proxyLog.typesSeen()); // the source's own listeners still hear all
    REQUIRE CHECK_EQUAL(6u, proxyLog.events().size());
    // The event is forwarded even though its column is hidden; the listener gets -1 as the column.
    CHECK_EQUAL(-1, proxyLog.events()[1].column); // source column 0 is not shown
    CHECK_EQUAL(0, proxyLog.events()[2].column);
    CHECK_EQUAL(1u, proxyLog.events()[5].indexes.size());
    // The indexes are rebuilt for the proxy, so listeners can use them with the model they are
    // bound to.
    CHECK(proxyLog.events()[5].indexes[0].model() == &proxy);

    CHECK_EQUAL(14, proxy.properties());
    CHECK_EQUAL(1, proxy.rowCount(KModelIndex(3, 3, nullptr, &proxy)));
    CHECK_EQUAL(1, proxy.columnData(0, KItemModel::DataRole).integer());
    // Proxy column 0 reads source column 1, hence 11 and not the 10 stored in source column 0.
    CHECK_EQUAL(11, proxy.data(0, 0, KItemModel::DataRole).integer());
    int const calls = source.dataCalls;
    // Proxy column 1 maps to -1, so the answer is invalid, and the unchanged call count shows that
    // the source was not asked.
    CHECK(!proxy.data(0, 1, KItemModel::DataRole).isValid());
    CHECK_EQUAL(calls, source.dataCalls);
    // Writing and inserting through the proxy have no effect: the source keeps its 11 and its
    // single row.
    proxy.setData(0, 0, KVariant(99));
    proxy.insertRows(0, 1);
    CHECK_EQUAL(11, source.data(0, 1, KItemModel::DataRole).integer());
    CHECK_EQUAL(1, source.rowCount(KModelIndex()));
    CHECK_EQUAL(KVariant::Text, proxy.columnTypeHint(0));

    // Detached: the source's events no longer arrive, and the proxy's queued ones are dropped.
    std::thread worker([&proxy] { proxy.rowsAdded(0, 1); });
    // The event has to be in the proxy's queue before the source is detached, or there would be
    // nothing to drop.
    worker.join();
    proxy.setSourceModel(nullptr);
    proxyLog.clear();
    source.insertRows(1, 1);
    // The condition never holds, so the loop runs for the full 20 ms and gives any leftover event
    // time to arrive.
    runMainLoopUntil([] { return false; }, std::chrono::milliseconds(20));
    CHECK(proxyLog.events().empty());
    CHECK(proxy.sourceModel() == nullptr);
}

} // namespace item_model_test
