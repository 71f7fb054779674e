// The command's measuring aids, switched on by its environment: with
// TAVLO_STATEMENT_COUNT naming a file, the statements begun on SQLite by the
// whole process are added to the file as one line when it exits; with
// TAVLO_PG_ROUND_TRIPS set, its round trips to PostgreSQL are told on the
// standard error when it exits ("PostgreSQL round trips: N"). Nothing is
// counted, and nothing written, when neither is set or nothing was counted.
//
// Thread safety: the counts may be told from any thread.
// Failure contract: a count file that cannot be written is passed over.
#ifndef TAVLO_APP_ENGINE_COUNTERS_H_
#define TAVLO_APP_ENGINE_COUNTERS_H_

#include "tavlo/engine.h"

namespace tavlo::app {

// The observer to attach to every engine the command opens (OpenEngine's
// last argument), or null when the environment asks for no count. The first
// call reads the environment; the counts are reported at exit.
EngineObserver* EngineCounters();

}  // namespace tavlo::app

#endif  // TAVLO_APP_ENGINE_COUNTERS_H_
