/*
 * Passes a call to the watched engine first and then notes the returned status with the
 * statement's text, so the caller gets the same status either way. Query() goes through QueryAs(),
 * which wraps the rows so that a failure met while reading them is noted under the same text.
 */
#include "host/db/watched_engine.h"

namespace tavlo {
namespace {

class WatchedRows : public ResultSetWrapper {
 public:
  WatchedRows(WatchedEngine* engine, std::string_view sql, std::unique_ptr<ResultSet> inner)
      : ResultSetWrapper(std::move(inner)), engine_(engine), sql_(sql) {}

  Found Next() override {
    Found row = target()->Next();
    // No row means the end, with an ok status, or a failure; Note() is given both.
    if (!row.found) engine_->Note(sql_, row.status);
    return row;
  }

 private:
  // Borrowed: the engine must outlive its rows.
  WatchedEngine* engine_;
  // A copy, since the caller's text may be gone when the rows are read.
  std::string sql_;
};

}  // namespace

void WatchedEngine::Note(std::string_view sql, const Status& status) { fault_->Note(status, sql); }

Status WatchedEngine::Query(std::string_view sql, const std::vector<Value>& params,
                            std::unique_ptr<ResultSet>* rows) {
  return QueryAs(sql, sql, params, rows);
}

Status WatchedEngine::QueryAs(std::string_view named, std::string_view sql,
                              const std::vector<Value>& params, std::unique_ptr<ResultSet>* rows) {
  std::unique_ptr<ResultSet> inner;
  Status s = EngineWrapper::Query(sql, params, &inner);
  Note(named, s);
  if (s.ok() && inner != nullptr) {
    *rows = std::make_unique<WatchedRows>(this, named, std::move(inner));
  } else {
    rows->reset();
  }
  return s;
}

Status WatchedEngine::Exec(std::string_view sql, const std::vector<Value>& params,
                           int64_t* changed) {
  Status s = EngineWrapper::Exec(sql, params, changed);
  Note(sql, s);
  return s;
}

Status WatchedEngine::ExecScript(std::string_view script) {
  Status s = EngineWrapper::ExecScript(script);
  Note(script, s);
  return s;
}

Status WatchedEngine::AppendRows(std::string_view table, const std::vector<std::string>& columns,
                                 const std::vector<Value>& values, size_t rows) {
  Status s = EngineWrapper::AppendRows(table, columns, values, rows);
  // The INSERT's text is built only on failure, which spares the work for appends that succeed.
  if (!s.ok()) Note(InsertOneRow(table, columns), s);
  return s;
}

Status WatchedEngine::Begin() {
  Status s = EngineWrapper::Begin();
  Note("BEGIN", s);
  return s;
}

Status WatchedEngine::Commit() {
  Status s = EngineWrapper::Commit();
  Note("COMMIT", s);
  return s;
}

}  // namespace tavlo
