// An engine that passes every call on to another and notes each failure of a
// statement, or of the rows it gives, with the statement, in a FirstFailure
// (the first one stays). The host watches its engine so that a failure the
// procedure does not look at still keeps the run from being committed.
//
// Thread safety: as the engine it watches.
// Failure contract: every call returns what the watched engine returns (a
// Status, or for Next() of its rows a Found); its failures are noted as well.
// REQUIRES: Watch() was given an engine before any other call.
#ifndef TAVLO_HOST_DB_WATCHED_ENGINE_H_
#define TAVLO_HOST_DB_WATCHED_ENGINE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tavlo/engine.h"

namespace tavlo {

class WatchedEngine : public EngineWrapper {
 public:
  // Each failure is noted in `*fault`, with its statement.
  explicit WatchedEngine(FirstFailure* fault) : fault_(fault) {}

  void Watch(Engine* inner) { SetTarget(inner); }
  Engine* watched() const { return target(); }
  // Notes a failure of `sql`, unless one is noted already.
  void Note(std::string_view sql, const Status& status);

  // Kind(), Prefetch() (the Query() that follows reports), Rollback() and
  // Columns() are passed on as they are.
  Status Query(std::string_view sql, const std::vector<Value>& params,
               std::unique_ptr<ResultSet>* rows) override;
  // Query() of `sql` in the place of `named`: a failure is noted as one of
  // `named`.
  Status QueryAs(std::string_view named, std::string_view sql, const std::vector<Value>& params,
                 std::unique_ptr<ResultSet>* rows);
  Status Exec(std::string_view sql, const std::vector<Value>& params, int64_t* changed) override;
  Status ExecScript(std::string_view script) override;
  // A failure is noted as the INSERT of one row (InsertOneRow()).
  Status AppendRows(std::string_view table, const std::vector<std::string>& columns,
                    const std::vector<Value>& values, size_t rows) override;
  Status Begin() override;
  Status Commit() override;

 private:
  FirstFailure* fault_;
};

}  // namespace tavlo

#endif  // TAVLO_HOST_DB_WATCHED_ENGINE_H_
