// The base of a WS-Discovery scope: one scope URI that a device announces and a probe may ask for,
// and the plain text scope a received list is made of.
#pragma once

#include "text/ustring.h"

#include <memory>

// A plain value owned by the list that holds it; one thread at a time.
class WSDiscoveryScope {
public:
    WSDiscoveryScope() = default;
    WSDiscoveryScope(WSDiscoveryScope const&) = default;
    WSDiscoveryScope& operator=(WSDiscoveryScope const&) = default;
    virtual ~WSDiscoveryScope() = default;

    // A new copy of the same class owned by the caller.
    virtual std::unique_ptr<WSDiscoveryScope> clone() const = 0;
    // Whether this scope, of the list that is asked, matches other, of the list that asks (of any class).
    virtual bool matches(WSDiscoveryScope const* other) const = 0;
    virtual bool isValid() const { return true; }
    // The scope URI text.
    virtual dvr::UString toString() const = 0;
};

// A scope kept as its text; it matches nothing, not even its own text.
class WSDiscoveryTextScope : public WSDiscoveryScope {
public:
    explicit WSDiscoveryTextScope(dvr::UString scopeText) : text(std::move(scopeText)) {}

    std::unique_ptr<WSDiscoveryScope> clone() const override { return std::make_unique<WSDiscoveryTextScope>(*this); }
    bool matches(WSDiscoveryScope const*) const override { return false; }
    bool isValid() const override { return !text.empty(); }
    dvr::UString toString() const override { return text; }

    dvr::UString text;
};
