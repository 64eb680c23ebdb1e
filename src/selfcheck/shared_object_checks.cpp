// Built-in check cases of shared objects and weak handles: when the object lives and dies under
// copies, weak handles, conversions and casts, how handles compare, further handles made from the
// object itself, and an object whose destructor looks at the handle that releases it.
#include "runtime/shared_object.h"
#include "runtime/weak_shared_object.h"
#include "selfcheck/self_check_registry.h"

#include <string>

namespace {

constexpr dvr::SelfCheckGroup kSharedObjectChecks{"tests/SharedObjectTest", 12};

// Counts its live instances.
class RefCounter {
public:
    RefCounter() { ++s_refCount; }
    // Copying is ruled out because an implicit copy constructor would not raise the count while
    // the copy's destructor would still lower it.
    RefCounter(RefCounter const&) = delete;
    RefCounter& operator=(RefCounter const&) = delete;
    // Virtual, so that the class is polymorphic, as a dynamic cast from base to child needs, and
    // so that deleting through a base pointer also runs the child's destructor.
    virtual ~RefCounter() { --s_refCount; }

    // The cases read this count when they start and compare against that value, so they do not
    // depend on it being zero.
    static inline int s_refCount = 0;
};

// Counts its live instances apart from those of its base.
class RefCounterChild : public RefCounter {
public:
    // The base constructor has already run here, so one new child raises both counts by one.
    RefCounterChild() { ++s_childRefCount; }
    ~RefCounterChild() override { --s_childRefCount; }

    static inline int s_childRefCount = 0;
};

// Has the content part, so that a handle can be made from a plain pointer; counts its live instances.
class dvrSharedObjectContentTestClass : public dvrSharedObjectContent {
public:
    dvrSharedObjectContentTestClass() { ++s_count; }
    dvrSharedObjectContentTestClass(dvrSharedObjectContentTestClass const&) = delete;
    dvrSharedObjectContentTestClass& operator=(dvrSharedObjectContentTestClass const&) = delete;
    ~dvrSharedObjectContentTestClass() { --s_count; }

    static inline int s_count = 0;
};

// Its destructor copies the handle that owns it and asks for a further handle to itself; both come
// out empty, since the object's last strong count is gone by then.
class SelfReferenceInDestructor : public dvrSharedObjectContent {
public:
    // Keeps a reference to the handle and takes no strong count of its own. The handle may still
    // be empty at this point.
    explicit SelfReferenceInDestructor(dvrSharedObject<SelfReferenceInDestructor> const& owner) : m_owner(owner)
    {
        ++s_count;
    }
    SelfReferenceInDestructor(SelfReferenceInDestructor const&) = delete;
    SelfReferenceInDestructor& operator=(SelfReferenceInDestructor const&) = delete;
    ~SelfReferenceInDestructor()
    {
        dvrSharedObject<SelfReferenceInDestructor> const copy(m_owner);
        // Passing this is still possible here: the destructor body runs before the base class
        // part, which getSharedObject works with, is destroyed.
        dvrSharedObject<SelfReferenceInDestructor> const itself = dvrSharedObjectContent::getSharedObject(this);
        // The results go to static fields because the object itself is gone by the time the case
        // reads them.
        ownerCopyValid = copy.isValid();
        itselfValid = itself.isValid();
        ++s_destroyed;
        --s_count;
    }

    static inline int s_count = 0;
    static inline int s_destroyed = 0;
    // Both flags start as true, so only a destructor that has run and found an empty handle can
    // make them false.
    static inline bool ownerCopyValid = true;
    static inline bool itselfValid = true;

private:
    // A reference and not a copy: a handle held inside the object would add a strong count that
    // only the object's own destruction could drop, so it would never be destroyed. The handle
    // referred to must outlive the object.
    dvrSharedObject<SelfReferenceInDestructor> const& m_owner;
};

} // namespace

DVR_SELF_CHECK(kSharedObjectChecks, SharedObject)
{
    int const before = RefCounter::s_refCount;
    dvrSharedObject<RefCounter> handle;
    CHECK(!handle.isValid());
    CHECK(!handle);
    CHECK_EQUAL(before, RefCounter::s_refCount);

    // The handle takes over the plain pointer, so the case never deletes the object itself.
    handle.attach(new RefCounter);
    CHECK(handle.isValid());
    CHECK(static_cast<bool>(handle));
    CHECK_EQUAL(before + 1, RefCounter::s_refCount);
    {
        // The copy shares the object. RefCounter cannot be copied, and the unchanged count shows
        // that no second one was made; when the block ends, the first handle still holds the
        // object.
        dvrSharedObject<RefCounter> const copy(handle);
        CHECK(copy.isValid());
        CHECK_EQUAL(before + 1, RefCounter::s_refCount);
    }
    CHECK_EQUAL(before + 1, RefCounter::s_refCount);

    // This was the last handle, so the object is destroyed within the call and the count is back
    // at its starting value on the next lines.
    handle.attach(nullptr);
    CHECK(!handle);
    CHECK_EQUAL(before, RefCounter::s_refCount);
}

DVR_SELF_CHECK(kSharedObjectChecks, WeakSharedObject)
{
    int const before = RefCounter::s_refCount;
    dvrSharedObject<RefCounter> handle;
    handle.attach(new RefCounter);
    dvrWeakSharedObject<RefCounter> const weak(handle);
    CHECK_EQUAL(before + 1, RefCounter::s_refCount);
    // The handle tested here is a temporary that ends with the statement. If it left a strong
    // count behind, the release further down would not destroy the object.
    CHECK(weak.get().isValid());
    {
        dvrWeakSharedObject<RefCounter> const weakCopy(weak);
        CHECK(weakCopy.get().isValid());
        CHECK_EQUAL(before + 1, RefCounter::s_refCount);
    }
    CHECK_EQUAL(before + 1, RefCounter::s_refCount);

    // A weak handle does not keep the object alive.
    handle.attach(nullptr);
    CHECK_EQUAL(before, RefCounter::s_refCount);
    // Converting the weak handle once its object is gone gives an empty strong handle instead of
    // one to a dead object.
    dvrSharedObject<RefCounter> const locked = weak;
    CHECK(!locked.isValid());
    // Assigning an empty handle to an empty handle has to leave both empty and the instance count
    // untouched.
    handle = locked;
    CHECK(!handle.isValid());
    CHECK(!locked.isValid());
    CHECK(!weak.get().isValid());
    CHECK_EQUAL(before, RefCounter::s_refCount);
}

DVR_SELF_CHECK(kSharedObjectChecks, SharedObject_cast)
{
    int const before = RefCounter::s_refCount;
    dvrSharedObject<RefCounter const> constant;
    {
        dvrSharedObject<RefCounter> handle(new RefCounter);
        // The handle to const shares ownership with the original. It alone keeps the object alive
        // after the block, where the original handle ends.
        constant = static_cast<dvrSharedObject<RefCounter const>>(handle);
        CHECK_EQUAL(before + 1, RefCounter::s_refCount);
    }
    CHECK(constant.isValid());
    CHECK_EQUAL(before + 1, RefCounter::s_refCount);
    constant.attach(nullptr);
    CHECK_EQUAL(before, RefCounter::s_refCount);
}

DVR_SELF_CHECK(kSharedObjectChecks, SharedObject_constCast)
{
    int const before = RefCounter::s_refCount;
    dvrSharedObject<RefCounter> mutableHandle;
    {
        dvrSharedObject<RefCounter const> const constant(new RefCounter);
        dvrSharedObject<RefCounter const> const copy(constant);
        // The cast result is a third strong handle beside the two const ones. Both of those end
        // with the block, so the checks after it show that the result owns the object in its own
        // right.
        mutableHandle = constant.constCast<RefCounter>();
        CHECK_EQUAL(before + 1, RefCounter::s_refCount);
    }
    CHECK(mutableHandle.isValid());
    CHECK_EQUAL(before + 1, RefCounter::s_refCount);
    mutableHandle.attach(nullptr);
    CHECK_EQUAL(before, RefCounter::s_refCount);
}

DVR_SELF_CHECK(kSharedObjectChecks, SharedObject_dynamicCast)
{
    int const before = RefCounter::s_refCount;
    int const childrenBefore = RefCounterChild::s_childRefCount;
    dvrSharedObject<RefCounterChild> child;
    {
        // The handle is typed for the base but holds a child, so both counts must go up by one.
        dvrSharedObject<RefCounter> const base(new RefCounterChild);
        dvrSharedObject<RefCounter> const baseCopy(base);
        CHECK_EQUAL(before + 1, RefCounter::s_refCount);
        CHECK_EQUAL(childrenBefore + 1, RefCounterChild::s_childRefCount);
        // The cast succeeds because the object really is a child. The new handle shares ownership
        // and outlives both base handles.
        child = base.dynamicCast<RefCounterChild>();
        CHECK(child.isValid());
    }
    CHECK_EQUAL(before + 1, RefCounter::s_refCount);
    CHECK_EQUAL(childrenBefore + 1, RefCounterChild::s_childRefCount);
    // Releasing through the child handle runs both destructors, so each count drops by one.
    child.attach(nullptr);
    CHECK_EQUAL(before, RefCounter::s_refCount);
    CHECK_EQUAL(childrenBefore, RefCounterChild::s_childRefCount);
}

DVR_SELF_CHECK(kSharedObjectChecks, SharedObject_equalAndNotEqualOperator)
{
    dvrSharedObject<std::string> const s1(new std::string("first"));
    dvrSharedObject<std::string> const s1Copy(s1);
    dvrSharedObject<std::string const> const s1Const(s1);
    // The text equals that of s1 but the object is another one. The checks that s1 and s2 differ
    // therefore show that handles compare by object, not by content.
    dvrSharedObject<std::string> const s2(new std::string("first"));
    dvrSharedObject<std::string const> const s2Const(s2);
    dvrSharedObject<std::string> const invalid;
    dvrSharedObject<std::string const> const invalidConst;

    CHECK(s1 == s1Copy);
    CHECK(!(s1 != s1Copy));
    // Handles to the same object are equal even when one adds const, and the comparison has to
    // work with either of them on the left.
    CHECK(s1 == s1Const);
    CHECK(s1Const == s1);
    CHECK(!(s1 != s1Const));
    CHECK(!(s1Const != s1));
    CHECK(s1 != s2);
    CHECK(!(s1 == s2));
    CHECK(s1 != s2Const);
    CHECK(!(s1 == s2Const));
    CHECK(s1 != invalid);
    CHECK(!(s1 == invalid));
    // Two empty handles are equal, also when one of them is a handle to const.
    CHECK(invalid == dvrSharedObject<std::string>());
    CHECK(!(invalid != dvrSharedObject<std::string>()));
    CHECK(invalid == invalidConst);
    CHECK(!(invalid != invalidConst));
}

DVR_SELF_CHECK(kSharedObjectChecks, WeakSharedObject_equalAndNotEqualOperator)
{
    // The strong handles stay in scope to the end of the case, so w1, w2 and their variants refer
    // to living strings in every comparison.
    dvrSharedObject<std::string> const s1(new std::string("first"));
    dvrSharedObject<std::string const> const s1Const(s1);
    dvrSharedObject<std::string> const s2(new std::string("first"));
    dvrSharedObject<std::string const> const s2Const(s2);

    dvrWeakSharedObject<std::string> const w1(s1);
    dvrWeakSharedObject<std::string> const w1Copy(w1);
    dvrWeakSharedObject<std::string const> const w1Const(s1Const);
    // Again equal text in a separate object, so w1 and w2 must differ.
    dvrWeakSharedObject<std::string> const w2(s2);
    dvrWeakSharedObject<std::string const> const w2Const(s2Const);
    dvrWeakSharedObject<std::string> const invalid;
    dvrWeakSharedObject<std::string const> const invalidConst;

    CHECK(w1 == w1);
    CHECK(!(w1 != w1));
    CHECK(w1 == w1Copy);
    CHECK(!(w1 != w1Copy));
    CHECK(w1 == w1Const);
    CHECK(w1Const == w1);
    CHECK(!(w1 != w1Const));
    CHECK(!(w1Const != w1));
    CHECK(w1 != w2);
    CHECK(!(w1 == w2));
    CHECK(w1 != w2Const);
    CHECK(!(w1 == w2Const));
    CHECK(w1 != invalid);
    CHECK(!(w1 == invalid));
    CHECK(invalid == invalid);
    CHECK(!(invalid != invalid));
    CHECK(invalid == dvrWeakSharedObject<std::string>());
    CHECK(invalid == invalidConst);
    CHECK(!(invalid != invalidConst));
}

DVR_SELF_CHECK(kSharedObjectChecks, dvrSharedObjectContent)
{
    using Content = dvrSharedObjectContentTestClass;
    int const before = Content::s_count;
    dvrSharedObject<Content> first(new Content);
    CHECK(first.unique());
    {
        // The handle made from the plain pointer joins the count that first already uses, which is
        // why neither is unique while both exist. A separate count would lead to the object being
        // deleted twice.
        dvrSharedObject<Content> const second = dvrSharedObjectContent::getSharedObject(first.operator->());
        CHECK(second.isValid());
        CHECK(second == first);
        CHECK(!first.unique());
        CHECK(!second.unique());
        CHECK_EQUAL(before + 1, Content::s_count);
    }
    CHECK(first.unique());

    // The first object goes when the second is attached in its place.
    first.attach(new Content);
    CHECK_EQUAL(before + 1, Content::s_count);
    CHECK(first.unique());
    {
        // Repeated for the second object, to show that a handle that has been given a new object
        // behaves like a fresh one.
        dvrSharedObject<Content> const second = dvrSharedObjectContent::getSharedObject(first.operator->());
        CHECK(second.isValid());
        CHECK(!first.unique());
        CHECK_EQUAL(before + 1, Content::s_count);
    }
    CHECK(first.unique());
    first.attach(nullptr);
    CHECK_EQUAL(before, Content::s_count);

    // An object no handle owns gets no handle and stays with its creator.
    auto* const loose = new Content;
    CHECK(!dvrSharedObjectContent::getSharedObject(loose).isValid());
    CHECK_EQUAL(before + 1, Content::s_count);
    // The case may delete the object itself only because no handle has taken it over.
    delete loose;
    CHECK_EQUAL(before, Content::s_count);
}

DVR_SELF_CHECK(kSharedObjectChecks, SharedObject_destructorSideEffects)
{
    int const before = SelfReferenceInDestructor::s_count;
    int const destroyedBefore = SelfReferenceInDestructor::s_destroyed;
    // Set again on every run, because an earlier pass has left both flags false.
    SelfReferenceInDestructor::ownerCopyValid = true;
    SelfReferenceInDestructor::itselfValid = true;
    dvrSharedObject<SelfReferenceInDestructor> handle;
    // The object is built before attach is called, so its constructor sees an empty handle. It
    // binds only the reference, through which the destructor later looks at the handle.
    handle.attach(new SelfReferenceInDestructor(handle));
    CHECK_EQUAL(before + 1, SelfReferenceInDestructor::s_count);

    // The destructor runs inside this call, while the handle is being changed.
    handle.attach(nullptr);
    // Exactly one destruction is expected. If the handles made in the destructor counted as
    // owners, their end could destroy the object a second time.
    CHECK_EQUAL(destroyedBefore + 1, SelfReferenceInDestructor::s_destroyed);
    CHECK_EQUAL(before, SelfReferenceInDestructor::s_count);
    CHECK(!SelfReferenceInDestructor::ownerCopyValid);
    CHECK(!SelfReferenceInDestructor::itselfValid);
    CHECK(!handle.isValid());
}
