// A fake of the database's rights question for the tests of every area: installed for its lifetime,
// it answers with the given function (nobody holds a right without one); accounts exist, and the
// logged-in user is whatever the test sets.
#pragma once

#include "database/database_rights.h"

#include <functional>
#include <utility>

namespace database_fixture {

class DatabaseRightsFake final : public dvr::DatabaseRights {
public:
    using Answer = std::function<bool(dvr::UString const& right)>;

    explicit DatabaseRightsFake(Answer answer = {}) : m_answer(std::move(answer)) {}
    bool hasRights(dvr::UString const& right) override { return m_answer && m_answer(right); }
    bool isGodMode() override { return godMode; }
    std::optional<LoginUserView> currentUser() override { return user; }

    bool godMode = false;
    std::optional<LoginUserView> user;

private:
    Answer const m_answer;
    dvr::ScopedService<dvr::DatabaseRights> const m_installed{this};
};

} // namespace database_fixture
