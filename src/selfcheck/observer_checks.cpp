// Built-in check case of flag notifiers and observers together with typed notifiers: who hears a
// change, who hears the destruction, and the values delivered.
#include "runtime/notifier.h"
#include "runtime/observer.h"
#include "selfcheck/self_check_registry.h"

#include <memory>

namespace {

constexpr dvr::SelfCheckGroup kObserverChecks{"tests/ObserverTest", 7};

// The data of a change notification: the new value.
class TestNotifyData : public dvrNotifyData {
public:
    explicit TestNotifyData(int value) : m_value(value) {}
    int value() const { return m_value; }

private:
    int m_value;
};

// Holds a value and announces its changes by flag and by three typed notifiers; announces its
// destruction the same two ways while its members still exist.
class TestNotifier : public dvrNotifier {
public:
    TestNotifier() = default;
    ~TestNotifier() override
    {
        notify(DVR_NOTIFY_DESTROYED);
        deleted.notify(true);
    }

    int value() const { return m_value; }
    void setValue(int value)
    {
        if (value == m_value)
            return;
        m_value = value;
        TestNotifyData data(value);
        notify(DVR_NOTIFY_CHANGED, &data);
        updated.notify(true);
        valueChanged.notify(value);
    }

    dvrDataNotifier<bool> deleted;
    dvrDataNotifier<bool> updated;
    dvrDataNotifier<int> valueChanged;

private:
    int m_value = 0;
};

// Records what it heard: by flag (the "old" way) and through typed notifiers (the "new" way).
class TestObserver : public dvrObserver {
public:
    TestObserver() = default;
    ~TestObserver() override { detachNotifiers(); }

    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag) override
    {
        if (flag == DVR_NOTIFY_DESTROYED)
            m_deletedOld = true;
        else if (flag == DVR_NOTIFY_CHANGED)
            m_updatedOld = true;
    }

    bool deleted_old() const { return m_deletedOld; }
    bool updated_old() const { return m_updatedOld; }
    bool deleted_new() const { return m_deletedNew; }
    bool updated_new() const { return m_updatedNew; }

    dvrDataObserverMember<bool, TestObserver> deleteObserver{*this, &TestObserver::newDeleteHandler};
    dvrDataObserverMember<bool, TestObserver> updateObserver{*this, &TestObserver::newUpdateHandler};

private:
    void newDeleteHandler(dvrDataNotifyEvent<bool>& event) { m_deletedNew = event.value; }
    void newUpdateHandler(dvrDataNotifyEvent<bool>& event) { m_updatedNew = event.value; }

    bool m_deletedOld = false;
    bool m_updatedOld = false;
    bool m_deletedNew = false;
    bool m_updatedNew = false;
};

// Also records the value of a change, from the flag's data and from the typed value notifier.
class TestObserverWithData : public TestObserver {
public:
    TestObserverWithData() = default;
    ~TestObserverWithData() override { detachNotifiers(); }

    using TestObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override
    {
        receiveNotify(notifier, flag);
        if (auto const* change = dynamic_cast<TestNotifyData const*>(data); flag == DVR_NOTIFY_CHANGED && change)
            m_valueOld = change->value();
    }

    int value_old() const { return m_valueOld; }
    int value_new() const { return m_valueNew; }

    dvrDataObserverMember<int, TestObserverWithData> valueObserver{*this, &TestObserverWithData::newValueHandler};

private:
    void newValueHandler(dvrDataNotifyEvent<int>& event) { m_valueNew = event.value; }

    int m_valueOld = 0;
    int m_valueNew = 0;
};

int g_value = 0;

void globalObserverHandler(dvrDataNotifyEvent<int>& event)
{
    g_value = event.value;
}

// Lives as long as the process; each run of the case registers it with its own notifier, whose
// destruction cuts the link again.
dvrDataObserver<int> g_observer(&globalObserverHandler);

} // namespace

DVR_SELF_CHECK(kObserverChecks, TestObserverTest)
{
    TestObserver o1;
    TestObserverWithData o2;
    auto n = std::make_unique<TestNotifier>();

    n->addObserver(&o1, DVR_NOTIFY_DESTROYED);
    n->deleted.addObserver(o1.deleteObserver);
    n->addObserver(&o2, DVR_NOTIFY_DESTROYED);
    n->addObserver(&o2, DVR_NOTIFY_CHANGED);
    n->deleted.addObserver(o2.deleteObserver);
    n->updated.addObserver(o2.updateObserver);
    n->valueChanged.addObserver(o2.valueObserver);
    n->valueChanged.addObserver(g_observer);

    CHECK(!o1.deleted_old());
    CHECK(!o1.updated_old());
    CHECK(!o1.deleted_new());
    CHECK(!o1.updated_new());
    CHECK(!o2.deleted_old());
    CHECK(!o2.updated_old());
    CHECK(!o2.deleted_new());
    CHECK(!o2.updated_new());

    n->setValue(5);
    CHECK(!o1.deleted_old());
    CHECK(!o1.updated_old());
    CHECK(!o1.deleted_new());
    CHECK(!o1.updated_new());
    CHECK(o2.updated_old());
    CHECK(o2.updated_new());
    CHECK(o2.value_old() == n->value());
    CHECK(o2.value_new() == n->value());
    CHECK(g_value == n->value());
    CHECK(!o2.deleted_old());
    CHECK(!o2.deleted_new());

    n.reset();
    CHECK(o1.deleted_old());
    CHECK(o1.deleted_new());
    CHECK(o2.deleted_old());
    CHECK(o2.deleted_new());
}
