// The PostgreSQL engine: the Engine interface over a libpq connection
// (host/db/postgres_connection.h), which makes each call one round trip and
// guards each statement inside a transaction with a savepoint.
//
// A text without parameters has its string literals lifted into parameters
// first, so statements that differ only in those values are one prepared
// statement; should the lifted statement fail as the text may decide (a
// syntax, type or data error), the statement runs again as written and
// reports its own outcome.
//
// Transactions: Begin() opens one in REPEATABLE READ, so that what it reads
// is one state of the database, the snapshot of its first statement; a row
// it changes that another transaction changed and committed since fails as a
// serialization failure (postgres_status.h).
//
// Prefetch(): a SELECT sent ahead in pipeline mode inside a transaction, so
// that the server works on it while the caller computes; the Query() of the
// same text and parameters takes its whole answer (no cursor), which holds
// one block of rows. A cursor sends the FETCH of its next batch ahead in the
// same way while its rows are read.
//
// Bulk appends: AppendRows() is one COPY ... FROM STDIN in text format, or in
// binary format for rows of texts into text columns (host/db/postgres_copy.h),
// which the server takes as one statement, its outcome waited for.
//
// Rows: inside a transaction a SELECT seen for the first time (the employee
// selection, the per-employee selections) runs as a server-side cursor read in
// batches of kBatchRows rows, so a large selection never sits whole in memory
// while other statements run; the cursor closes with its last batch or its
// result set. A repeated statement (keyed fetches, sums) and any statement
// outside a transaction bring their whole result at once.
#include <libpq-fe.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/db/postgres_connection.h"
#include "host/db/postgres_copy.h"
#include "host/db/postgres_status.h"
#include "host/db/postgres_text.h"
#include "host/db/sql_literals.h"
#include "tavlo/ascii.h"
#include "tavlo/engine.h"

namespace tavlo {
namespace {

using pg::Connection;
using pg::Params;
using pg::ReadsOnly;
using pg::Step;
using pg::Succeeded;

constexpr int kBatchRows = 1000;

// Whether a statement that failed with `s` after its literals were lifted may
// fare otherwise as written.
bool MayDependOnTheText(const Status& s) {
  return s.IsData() || s.IsInvalidUse() || s.code() == Status::Code::kOther;
}

// The kind of the values of a column of type `oid` (the server's built-in
// numeric types; every other type is read as text).
Value::Kind KindOfType(Oid oid) {
  switch (oid) {
    case 20:  // int8
    case 21:  // int2
    case 23:  // int4
      return Value::Kind::kInteger;
    case 700:   // float4
    case 701:   // float8
    case 1700:  // numeric
      return Value::Kind::kReal;
    default:
      return Value::Kind::kText;
  }
}

class PgRows : public ResultSet {
 public:
  // `cursor` is empty when `result` holds every row.
  PgRows(std::shared_ptr<Connection> c, PGresult* result, std::string cursor, bool reads_only)
      : c_(std::move(c)),
        result_(result),
        cursor_(std::move(cursor)),
        epoch_(c_->epoch()),
        reads_only_(reads_only) {
    for (int i = 0; i < PQnfields(result_); ++i) names_.push_back(AsciiUpper(PQfname(result_, i)));
    more_ = !cursor_.empty() && PQntuples(result_) == kBatchRows;
    if (!cursor_.empty() && !more_) c_->CloseLater(cursor_, epoch_);
    if (more_) SendFetchAhead();
  }
  ~PgRows() override {
    PQclear(result_);
    if (more_) {
      // A batch sent ahead and not taken goes with its result set.
      if (ahead_) {
        Status lost;
        PQclear(c_->TakeAhead(fetch_, {}, &lost));
      }
      c_->CloseLater(cursor_, epoch_);
    }
  }

  int ColumnCount() const override { return static_cast<int>(names_.size()); }
  std::string ColumnName(int i) const override { return names_[i]; }

  Found Next() override {
    if (Advance()) return Found{true, {}};
    return Found{false, status_};
  }

  bool IsNull(int i) const override { return PQgetisnull(result_, row_, i) == 1; }
  Value::Kind StoredKind(int i) const override {
    if (PQgetisnull(result_, row_, i) == 1) return Value::Kind::kNull;
    return KindOfType(PQftype(result_, i));
  }
  std::string Text(int i) const override { return std::string(TextView(i)); }
  std::string_view TextView(int i) const override {
    return std::string_view(PQgetvalue(result_, row_, i), PQgetlength(result_, row_, i));
  }
  double Real(int i) const override {
    return pg::ReadReal(PQgetvalue(result_, row_, i), PQgetlength(result_, row_, i));
  }
  int64_t Integer(int i) const override {
    const char* p = PQgetvalue(result_, row_, i);
    char* end = nullptr;
    long long v = std::strtoll(p, &end, 10);
    if (end != nullptr && *end != '\0' && *end != ' ') {
      double d = std::strtod(p, nullptr);
      if (d >= -9.2e18 && d <= 9.2e18) return static_cast<int64_t>(d);
    }
    return v;
  }

 private:
  // Moves to the next row; false at the end or on a failure (in status_).
  bool Advance() {
    if (result_ != nullptr && row_ + 1 < PQntuples(result_)) {
      ++row_;
      return true;
    }
    if (!more_) return false;
    more_ = false;
    PQclear(result_);
    result_ = nullptr;
    row_ = -1;
    if (c_->epoch() != epoch_ || !c_->in_transaction()) {
      status_ = pg::Error(Status::Code::kInvalidUse,
                          "the rows of this statement ended with their transaction");
      return false;
    }
    if (ahead_) {
      ahead_ = false;
      result_ = c_->TakeAhead(fetch_, {}, &status_);
      if (!status_.ok()) return false;
    }
    if (result_ == nullptr) {
      std::vector<PGresult*> kept;
      Step fetch{Step::kText, fetch_, "", nullptr, true};
      status_ = c_->Run({fetch}, true, reads_only_, &kept);
      if (!status_.ok()) return false;
      result_ = kept[0];
    }
    more_ = PQntuples(result_) == kBatchRows;
    if (!more_) c_->CloseLater(cursor_, epoch_);
    if (more_) SendFetchAhead();
    return Advance();
  }

  // The next batch goes ahead while this one is read (postgres_connection.h,
  // Prefetch); when it is not there to take, it is fetched as usual.
  void SendFetchAhead() {
    if (fetch_.empty()) fetch_ = "FETCH " + std::to_string(kBatchRows) + " FROM " + cursor_;
    c_->Prefetch(fetch_, {});
    ahead_ = true;
  }

  std::shared_ptr<Connection> c_;
  PGresult* result_;
  std::string fetch_;   // the FETCH of the next batch
  bool ahead_ = false;  // it was sent ahead
  int row_ = -1;
  std::string cursor_;
  uint64_t epoch_;
  bool reads_only_;
  bool more_ = false;
  std::vector<std::string> names_;
  Status status_;
};

bool IsTransactionControl(std::string_view word) {
  return word == "BEGIN" || word == "START" || word == "COMMIT" || word == "END" ||
         word == "ROLLBACK" || word == "ABORT" || word == "SAVEPOINT" || word == "RELEASE" ||
         word == "PREPARE";
}

class PgEngine : public Engine {
 public:
  explicit PgEngine(std::shared_ptr<Connection> c) : c_(std::move(c)) {}

  std::string_view Kind() const override { return "postgresql"; }
  void SetObserver(EngineObserver* observer) override { c_->SetObserver(observer); }

  Status Query(std::string_view sql, const std::vector<Value>& params,
               std::unique_ptr<ResultSet>* rows) override {
    return WithLiteralsLifted(
        sql, params, [&](std::string_view text, const auto& values, const std::string& word) {
          return QueryText(text, values, word, rows);
        });
  }

  // Sent in pipeline mode, inside a transaction only (postgres_connection.h).
  void Prefetch(std::string_view sql, const std::vector<Value>& params) override {
    std::string text;
    std::vector<Value> lifted;
    if (params.empty() && LiftStringLiterals(sql, &text, &lifted)) {
      c_->Prefetch(text, lifted);
    } else {
      c_->Prefetch(sql, params);
    }
  }

  Status Exec(std::string_view sql, const std::vector<Value>& params, int64_t* changed) override {
    return WithLiteralsLifted(
        sql, params, [&](std::string_view text, const auto& values, const std::string& word) {
          return ExecText(text, values, word, changed);
        });
  }

  Status ExecScript(std::string_view script) override {
    bool guarded = c_->in_transaction();
    Status s = guarded ? c_->Script("SAVEPOINT tavlo_script") : Status::Ok();
    if (s.ok()) s = c_->Script(script);
    c_->Changed();
    if (guarded && !c_->lost()) {
      c_->Script(s.ok() ? "RELEASE SAVEPOINT tavlo_script"
                        : "ROLLBACK TO SAVEPOINT tavlo_script; RELEASE SAVEPOINT tavlo_script");
    }
    c_->Observe();
    return s;
  }

  Status AppendRows(std::string_view table, const std::vector<std::string>& columns,
                    const std::vector<Value>& values, size_t rows) override {
    return Append(table, columns, values, rows);
  }

  Status Begin() override {
    if (c_->in_transaction())
      return pg::Error(Status::Code::kInvalidUse, "a transaction is already open");
    return Exec("BEGIN ISOLATION LEVEL REPEATABLE READ", {}, nullptr);
  }

  // A commit that fails with a lost connection may have been carried out:
  // the server can commit and then lose the answer on the way.
  Status Commit() override {
    if (!c_->in_transaction())
      return pg::Error(Status::Code::kInvalidUse, "no transaction is open");
    c_->DropPending();
    PGresult* r = nullptr;
    // A signal lets the commit finish: the caller decides once it is known.
    c_->set_cancellable(false);
    Status s = c_->Statement("COMMIT", {}, false, "COMMIT", &r);
    c_->set_cancellable(true);
    if (s.ok() && std::string_view(PQcmdStatus(r)) == "ROLLBACK") {
      s = pg::Error(Status::Code::kOther, "the transaction was rolled back by the server");
    }
    PQclear(r);
    return s;
  }

  // Nothing to undo when no transaction is open (a failed commit ends it).
  Status Rollback() override {
    if (!c_->in_transaction()) return Status::Ok();
    return Exec("ROLLBACK", {}, nullptr);
  }

  std::vector<std::string> Columns(std::string_view table) override {
    std::vector<std::string> out;
    std::unique_ptr<ResultSet> rows;
    Status s = Query(
        "SELECT column_name FROM information_schema.columns WHERE table_schema = "
        "current_schema() AND table_name = lower(?) ORDER BY ordinal_position",
        {Value::TextValue(std::string(table))}, &rows);
    if (!s.ok()) return out;
    while (rows->Next()) out.push_back(AsciiUpper(rows->Text(0)));
    return out;
  }

 private:
  // Runs `run` on the statement with its string literals bound as parameters,
  // so that statements differing only in them share one prepared statement;
  // on an error that may come from the rewriting, runs it again as written.
  template <class Run>
  Status WithLiteralsLifted(std::string_view sql, const std::vector<Value>& params, Run run) {
    std::string word = pg::LeadingWord(sql);
    std::string text;
    std::vector<Value> lifted;
    if (params.empty() && !IsTransactionControl(word) && LiftStringLiterals(sql, &text, &lifted)) {
      Status s = run(text, lifted, word);
      if (s.ok() || !MayDependOnTheText(s)) return s;
    }
    return run(sql, params, word);
  }
  Status QueryText(std::string_view sql, const std::vector<Value>& params, std::string_view word,
                   std::unique_ptr<ResultSet>* rows) {
    rows->reset();
    bool select = word == "SELECT" || word == "VALUES" || word == "TABLE";
    if (select) {
      Status lost;
      if (PGresult* r = c_->TakeAhead(sql, params, &lost)) {
        c_->NoteSeen(sql);
        *rows = std::make_unique<PgRows>(c_, r, "", true);
        return Status::Ok();
      }
      if (!lost.ok()) return lost;
    }
    if (select && c_->in_transaction() && c_->FirstSight(sql)) return OpenCursor(sql, params, rows);
    PGresult* r = nullptr;
    Status s = c_->Statement(sql, params, !IsTransactionControl(word), word, &r);
    if (s.ok()) *rows = std::make_unique<PgRows>(c_, r, "", true);
    return s;
  }

  Status ExecText(std::string_view sql, const std::vector<Value>& params, std::string_view word,
                  int64_t* changed) {
    if (changed != nullptr) *changed = 0;
    bool control = IsTransactionControl(word);
    if (control) c_->DropPending();
    PGresult* r = nullptr;
    Status s = c_->Statement(sql, params, !control, word, &r);
    if (s.ok() && changed != nullptr) *changed = std::strtoll(PQcmdTuples(r), nullptr, 10);
    PQclear(r);
    return s;
  }

  Status Append(std::string_view table, const std::vector<std::string>& columns,
                const std::vector<Value>& values, size_t rows) {
    const size_t width = columns.size();
    if (width == 0 || values.size() != rows * width) {
      return pg::Error(Status::Code::kInvalidUse, std::to_string(values.size()) + " values for " +
                                                      std::to_string(rows) + " rows of " +
                                                      std::to_string(width) + " columns");
    }
    if (rows == 0) return Status::Ok();
    // One row goes in one round trip as an INSERT, a COPY takes two.
    if (rows == 1) return Exec(InsertOneRow(table, columns), values, nullptr);
    std::string copy = "COPY ";
    copy.append(table);
    for (size_t i = 0; i < width; ++i) copy += (i == 0 ? " (" : ", ") + columns[i];
    copy_data_.clear();
    // Texts into text columns (the trace lines) go in the binary format,
    // which the server takes without looking for escapes.
    if (pg::AllTexts(values) && TextColumns(table, columns)) {
      copy += ") FROM STDIN WITH (FORMAT binary)";
      pg::AppendBinaryCopyRows(values, width, rows, &copy_data_);
    } else {
      copy += ") FROM STDIN";
      pg::AppendCopyRows(values, width, rows, &copy_data_);
    }
    return c_->Copy(copy, copy_data_);
  }

  Status OpenCursor(std::string_view sql, const std::vector<Value>& values,
                    std::unique_ptr<ResultSet>* rows) {
    int count = 0;
    std::string text = pg::RenumberParams(sql, &count);
    if (count != static_cast<int>(values.size())) {
      return pg::Error(Status::Code::kInvalidUse, "the statement takes " + std::to_string(count) +
                                                      " parameters, " +
                                                      std::to_string(values.size()) + " given");
    }
    Params params(values);
    std::string cursor = c_->NewName("tavlo_c");
    std::vector<Step> steps = {
        {Step::kText, "DECLARE " + cursor + " NO SCROLL CURSOR FOR " + text, "", &params, false},
        {Step::kText, "FETCH " + std::to_string(kBatchRows) + " FROM " + cursor, "", nullptr, true},
    };
    std::vector<PGresult*> kept;
    Status s = c_->Run(steps, true, false, &kept);
    c_->NoteSeen(sql);
    if (s.ok()) *rows = std::make_unique<PgRows>(c_, kept[0], cursor, ReadsOnly(sql));
    return s;
  }

  // Whether every one of `columns` of `table` is of the type text, as the
  // schema says; asked once a table. False when it cannot be told: a table
  // found elsewhere on the search path, or columns changed since, would only
  // refuse the binary rows, which the table then sends one by one.
  bool TextColumns(std::string_view table, const std::vector<std::string>& columns) {
    std::string key = AsciiUpper(table);
    auto it = column_types_.find(key);
    if (it == column_types_.end()) {
      std::map<std::string, std::string> types;
      std::unique_ptr<ResultSet> rows;
      Status s = Query(
          "SELECT column_name, data_type FROM information_schema.columns WHERE table_schema = "
          "current_schema() AND table_name = lower(?)",
          {Value::TextValue(key)}, &rows);
      while (s.ok() && rows->Next()) types[AsciiUpper(rows->Text(0))] = rows->Text(1);
      it = column_types_.emplace(key, std::move(types)).first;
    }
    for (const std::string& column : columns) {
      auto type = it->second.find(AsciiUpper(column));
      if (type == it->second.end() || type->second != "text") return false;
    }
    return true;
  }

  std::shared_ptr<Connection> c_;
  std::string copy_data_;  // the rows of the last AppendRows(), kept for its room
  std::map<std::string, std::map<std::string, std::string>> column_types_;
};

}  // namespace

std::unique_ptr<Engine> OpenPostgres(std::string_view url, Status* status,
                                     EngineObserver* observer) {
  std::shared_ptr<Connection> connection = Connection::Open(url, status, observer);
  if (connection == nullptr) return nullptr;
  return std::make_unique<PgEngine>(std::move(connection));
}

}  // namespace tavlo
