// The event types of the database list model.
#include "models/database_model_event.h"

wxDEFINE_EVENT(dvrEVT_DATABASE_LIST_MODEL_QUERY_FINISHED, KDatabaseModelEvent);
wxDEFINE_EVENT(dvrEVT_MODEL_FILTER_ADDED, KDatabaseListModelEvent);
wxDEFINE_EVENT(dvrEVT_MODEL_FILTER_REMOVED, KDatabaseListModelEvent);
