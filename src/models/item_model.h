// KItemModel: the abstraction of tabular data behind lists and views, announcing every change of its
// rows as a framework event on itself.
#pragma once

#include "models/model_index.h"
#include "models/variant.h"

#include <wx/event.h>

#include <cstdint>
#include <vector>

// A model answers how many columns and rows it has, the header data of each column and the value of
// each cell, optionally accepts edits, and announces its changes as KModelEvents (model_event.h): a
// listener binds a handler for one of the model event types on the model itself.
//
// Owned by whoever made it; it owns no listeners. Used from one thread at a time and takes no lock.
// A notification raised on the main thread (or before the framework knows a main thread) is processed
// at once: every bound handler has run when the notifying call returns. One raised on any other thread
// is queued on the model and delivered by the main thread's event loop, so handlers always run on the
// main thread.
class KItemModel : public wxEvtHandler {
public:
    enum Role : std::int32_t {
        DataRole = 0,    // the value itself; for a column, its SQL name
        DisplayRole = 1, // the form shown to users
    };
    enum Order : std::int32_t {
        Ascending = 0,
        Descending = 1,
    };
    // Bits of properties(); the database list models answer all three (14).
    enum Property : int {
        PropRemoveRows = 2,
        PropInsertRows = 4,
        PropSetData = 8,
    };

    KItemModel() = default;
    KItemModel(KItemModel const&) = delete;
    KItemModel& operator=(KItemModel const&) = delete;

    virtual int properties() const { return 0; }
    virtual int columnCount() const = 0;
    // The header data of a column.
    virtual KVariant columnData(int column, Role role) const = 0;
    // The KVariant::Type of the column's values (text by default) and, for a text column, its
    // KDatabaseColumn::Collate (binary by default).
    virtual int columnTypeHint(int column) const;
    virtual int columnCollateTypeHint(int column) const;
    virtual int rowCount(KModelIndex const& parent) const = 0;
    virtual KVariant data(KModelIndex const& index, Role role) const = 0;
    // Writes nothing and answers false unless a model overrides it.
    virtual bool setData(KModelIndex const& index, int column, KVariant const& value);
    virtual void removeRows(int position, int count);
    virtual void insertRows(int position, int count);
    virtual void sort(int column, Order order);
    virtual KModelIndex parent(KModelIndex const& index) const = 0;
    virtual KModelIndex index(int row, int column, KModelIndex const& parent) const = 0;
    virtual bool isContainer(KModelIndex const& index) const = 0;
    virtual bool hasChildren(KModelIndex const& index) const = 0;

    bool canRemoveRows() const { return (properties() & PropRemoveRows) != 0; }
    bool canInsertRows() const { return (properties() & PropInsertRows) != 0; }
    bool canSetData() const { return (properties() & PropSetData) != 0; }

    KModelIndex createIndex(int row, int column, void* pointer) const { return KModelIndex(row, column, pointer, this); }

    // Notifications, called by a model after it changed its rows or around a full replacement.
    void rowsAdded(KModelIndex const& parent, int position, int count);
    // The event carries a copy of indexes.
    void rowsRemoved(KModelIndex const& parent, int position, int count, std::vector<KModelIndex> const& indexes);
    void rowDataChanged(KModelIndex const& parent, int row, int column);
    void aboutToReset();
    void resetModel();

protected:
    // Drops the events still queued on the model, so that none of them is delivered. Main thread.
    void discardQueuedEvents();

private:
    void emitEvent(wxEventType type, KModelIndex const& parent, int position, int count, int row, int column,
                   std::vector<KModelIndex> indexes = {});
};
