// How the end-to-end tests run a script of tests/browser against the daemon and read its result.
#pragma once

#include <json/json.h>

#include <string>

namespace dvr::e2e {

// Runs "node tests/browser/<script> <arguments>" for at most seconds. Its result is the last line of
// its output that starts with "{" (members may be objects themselves), parsed as JSON. A run that
// fails or prints no such line fails the calling test, showing the whole output, and gives null.
Json::Value browserResult(std::string const& script, std::string const& arguments, int seconds);

} // namespace dvr::e2e
