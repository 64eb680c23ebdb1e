// dvrCommand: one command of the console language as a value, a command word and up to eight texts.
#pragma once

#include "text/ustring.h"

#include <cstdint>

// A console command: the command word (the verb) and up to eight text parameters, filled in order.
// The value does no parsing: the console splits lines into word and parameters. Numbers are stored as
// their decimal text.
//
// Slots from index params upwards are always the empty text. The tests isIdent and isType look at the
// positions of the "set" command that carries one setting value:
//   set <kind of owner> <owner id> <setting identifier> <"int" or "string"> <value>
//
// Copied and moved member-wise. No lock: one thread builds a command, then passes it on by reference,
// copy or move.
class dvrCommand {
public:
    static constexpr std::uint32_t maxParams = 8;

    // A command with this word taken whole (a space stays part of it) and no parameters.
    explicit dvrCommand(dvr::UString const& word);

    // Appends one parameter. A ninth append raises the assertion "Command has too many parameters"
    // and then replaces the eighth parameter, leaving params at 8.
    dvrCommand& operator<<(dvr::UString const& value);
    // Appends the value in decimal ("%d": a minus sign when negative, no padding).
    dvrCommand& operator<<(int value);

    // Handlers use the arrow form throughout: cmd->param[2], cmd->isIdent("pass").
    dvrCommand const* operator->() const { return this; }

    // True when the setting identifier, param[2], is exactly this text (case-sensitive, untrimmed),
    // whatever params says.
    bool isIdent(dvr::UString const& ident) const;
    // True when the value type, param[3], is exactly this text.
    bool isType(dvr::UString const& type) const;

    // Number of parameters in use, 0 to 8.
    std::uint32_t params = 0;
    dvr::UString command;
    dvr::UString param[maxParams];
};
