// parseCommand: one line of the console language split into a command word and its parameters.
#pragma once

#include "tools/command.h"

namespace dvr {
class UString;
}

// Splits one console line into its verb and at most seven parameters. The only separator is the
// space byte: tabs, carriage returns and line feeds are ordinary bytes, and there is no quoting, no
// escape character, no comment syntax and no case folding ("# text" is the verb "#").
//
// - A run of n spaces between two words gives n - 1 empty parameters; a space at the end gives a
//   last empty parameter; a line that begins with a space has the empty verb.
// - "set" keeps everything after its fourth parameter, spaces included, in the fifth (the value of
//   a setting); "addrulenode" keeps everything after its fifth parameter in the sixth.
// - After the seventh parameter the rest of the line is dropped.
// - A zero byte ends the word it stands in, even inside the value of "set", and the scan goes on
//   after it.
// - Each word is taken as UTF-8 on its own: a word whose bytes are not valid UTF-8 (possible only
//   when the line was put together unchecked) becomes the empty text.
//
// The empty line gives the empty verb and no parameters. Pure: any thread may call it.
dvrCommand parseCommand(dvr::UString const& line);
