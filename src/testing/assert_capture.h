// The framework's assertion handler as tests see it: a broken internal expectation fails the test.
#pragma once

#include <string>
#include <vector>

namespace dvr::testing {

// Installs the handler that turns every framework assertion into a failure of the running test
// (or, outside a test, a message and an abort). Called once by the test main before tests run.
void installAssertHandler();

// While alive, assertions are collected here instead of failing the test: for tests of code that
// must assert on a broken expectation. One at a time, on the test's thread.
class ExpectAsserts {
public:
    ExpectAsserts();
    ~ExpectAsserts();
    ExpectAsserts(ExpectAsserts const&) = delete;
    ExpectAsserts& operator=(ExpectAsserts const&) = delete;

    // The collected assertions, each as "file:line: condition: message".
    std::vector<std::string> asserts() const;
    std::size_t count() const;
};

} // namespace dvr::testing
