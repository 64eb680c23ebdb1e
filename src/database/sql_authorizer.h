// sqliteAuthorizer: the table rights of statements run on behalf of a user.
#pragma once

#include <cstdint>

enum class dvrDBPurpose : std::int32_t;

// SQLite's authorizer hook for connections opened with the authorize flag. SQLite calls it on the
// thread that prepares a statement, once per action; SQLITE_DENY (1) refuses the whole statement,
// SQLITE_OK (0) allows the action. Every answer is about the login of the calling thread:
// - the system flag, the "temp" schema and the state without user accounts allow everything, except
//   temporary triggers and views, which are refused to everyone: they would run user SQL inside
//   later statements of whoever uses the handle next; for a remote peer's statement the "temp"
//   schema allows only reading and changing rows (no temporary table made or dropped) and the state
//   without accounts nothing;
// - SELECT, transaction control and function calls are allowed;
// - reading maps tables to rights: "Plate*", "v_Plate*" and "v_Drive*" need "c_anpr_read";
//   "Datum" and "TimeLookup*" need "c_rec"; "UserLog", "Object" and "UserLogTarget" need
//   "c_viewuserlog"; "WhoWhat", "TextEvent", "EventDatumRelation", "Counter_Value",
//   "Counter_Object" and "sqlite_subquery_*" are free; every other table is refused;
// - on a point-of-sale database (user data sqliteAuthorizerData(dvrDBPurpose::Pos)) reading maps its
//   tables instead: "PointOfSaleDevice", "PointOfSaleDeviceAction", the receipt, discount and action
//   tables with their camera links and "SimpleReceiptLine" need the point-of-sale right "c_pos",
//   "sqlite_subquery_*" is free, every other table is refused, and no table may be written;
// - inserting, updating and deleting are allowed only on the plate tables, each with its plate right
//   (the relation tables of permits may be deleted from with either "c_plate_group" or
//   "c_plate_vehicle"); the plate database's trigger "clean_vhc_spec_permits" may also delete the
//   permit a deleted vehicle relation pointed to from "Plate_Permit" in the "plate" schema;
// - everything else (schema changes, pragmas, attaching, savepoints, recursive queries) is refused;
// - load_extension() is refused to everyone, the system flag included.
// Names are compared byte for byte, letter case counting. Null strings count as empty text. Nothing
// throws out of it.
int sqliteAuthorizer(void* userData, int action, char const* first, char const* second, char const* database,
                     char const* trigger);

// The hook's user data for a connection of the purpose: which table rules apply to it.
void* sqliteAuthorizerData(dvrDBPurpose purpose);

// Whether name matches a pattern in which "*" stands for any run of characters and "?" for one.
bool sqlNameMatches(char const* name, char const* pattern);

namespace dvr {

// Marks the statements that the calling thread prepares while the scope lives as a remote peer's: the
// state without user accounts lifts no right for them, so a peer never gains more than its login
// holds (no attaching, pragmas or schema changes, no table without its right). The scope must end on
// the thread that opened it; scopes nest.
class PeerStatementScope {
public:
    PeerStatementScope();
    ~PeerStatementScope();
    PeerStatementScope(PeerStatementScope const&) = delete;
    PeerStatementScope& operator=(PeerStatementScope const&) = delete;

    // Whether a scope is open on the calling thread.
    static bool active();
};

} // namespace dvr
