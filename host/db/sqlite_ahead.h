// Statements sent ahead on the SQLite engine: a second thread steps each one
// on the engine's own connection, inside the run's transaction, and copies its
// rows into memory while the caller computes; the Query() of the same text and
// parameters takes those rows instead of stepping the statement itself.
//
// The thread steps in turns of at most kTurnRows rows under the connection's
// mutex and ends a turn as soon as the caller's thread waits for the mutex
// (sqlite_connection.h), so the caller's own statements go first. Answers are
// taken in any order; an answer goes when it is taken, when the same text is
// sent ahead again, and on Drop(); at most kKept are held (a block's reads
// each). The thread is started at the first Send() with every signal blocked,
// so that a signal still reaches the caller's thread, and is joined when the
// Ahead is destroyed.
//
// Rows sent ahead: SendRows() hands an append to the same thread, which
// inserts the rows with the one-row insert under a savepoint of their own
// (rolled back when a row is refused), in turns as it steps reads, and keeps
// the outcome for Outcome(). The thread takes its work in the order it was
// sent, so a read sent after rows sees them; the caller's own statements wait
// for the rows on their way first (AwaitRows()), so that they see them too and
// never run inside the rows' savepoint.
//
// Steps sent ahead: SendSteps() hands the thread a statement whose rows the
// caller reads one by one, to step its next rows meanwhile; TakeSteps() stops
// them and gives back the rows stepped and the statement, on the last of
// them, so that the caller steps the rest itself. The thread takes steps last,
// sets them aside between turns when other work comes, and steps none once the
// transaction has ended or they are dropped. A step that fails ends the rows
// with its error, as it would have for the caller.
//
// A statement sent ahead that fails is given back as not answered, so that
// the caller runs it again and its failure, if real, is reported as without
// it. When its failure rolled the transaction back (SQLite does that when a
// read runs out of memory or disk, or meets an I/O error), the error is kept
// as the connection's ended() one, so that the run cannot go on outside the
// transaction it began.
//
// Thread safety: every method is for the caller's thread, which must not hold
// the connection's mutex when calling one.
// Failure contract: nothing throws; a read sent ahead reports nothing (it is
// run again), rows sent ahead report their Outcome(), steps the error of the
// step that failed (TakeSteps()).
#ifndef TAVLO_HOST_DB_SQLITE_AHEAD_H_
#define TAVLO_HOST_DB_SQLITE_AHEAD_H_

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/db/sqlite_connection.h"
#include "tavlo/engine.h"

namespace tavlo::sqlite {

// The integer and the real SQLite's accessors give for a text, worked out by
// a statement of a private in-memory database: the same conversions as on
// the connection, without its mutex.
// Thread safety: any thread; one conversion at a time.
// Failure contract: Open() returns null when the database cannot be opened.
class TextNumbers {
 public:
  static std::shared_ptr<TextNumbers> Open();
  ~TextNumbers();
  TextNumbers(const TextNumbers&) = delete;
  TextNumbers& operator=(const TextNumbers&) = delete;

  void Of(std::string_view text, int64_t* i, double* r);

 private:
  TextNumbers() = default;

  std::mutex m_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// Rows copied from a statement, read again as SQLite gives them: each cell
// keeps its stored type and the text, real and integer the statement's own
// accessors give for it (a number's text is written on demand, the way
// SQLite writes it; a text's numbers are worked out by `numbers` when first
// asked for, or when copied if there is none). The storage goes back to
// `spares` when the rows go, for the next statement's rows.
class AheadRows : public ResultSet {
 public:
  struct Cell {
    Value::Kind kind = Value::Kind::kNull;
    bool numbers = true;  // whether i and r hold the cell's numbers
    uint32_t size = 0;    // of its text in texts, from `at`
    size_t at = 0;
    int64_t i = 0;
    double r = 0;
  };
  struct Storage {
    std::vector<Cell> cells;
    std::string texts;  // the texts of every cell, one after the other
  };
  // At most kKept storages of rows that went, for rows to come; any thread.
  class Spares {
   public:
    static constexpr size_t kKept = 2;
    Storage Take();
    void Give(Storage storage);

   private:
    std::mutex m_;
    std::vector<Storage> kept_;
  };

  // Takes the column names of `stmt`. REQUIRES: the connection's mutex held.
  AheadRows(sqlite3_stmt* stmt, std::shared_ptr<Spares> spares,
            std::shared_ptr<TextNumbers> numbers);
  ~AheadRows() override;
  // Appends the row `stmt` is on. REQUIRES: the connection's mutex held.
  void AddRow(sqlite3_stmt* stmt);
  size_t rows() const { return names_.empty() ? 0 : s_.cells.size() / names_.size(); }

  int ColumnCount() const override { return static_cast<int>(names_.size()); }
  std::string ColumnName(int i) const override { return names_[i]; }
  bool Next() override;
  bool IsNull(int i) const override { return Current(i).kind == Value::Kind::kNull; }
  Value::Kind StoredKind(int i) const override { return Current(i).kind; }
  std::string Text(int i) const override { return std::string(TextView(i)); }
  std::string_view TextView(int i) const override;
  double Real(int i) const override { return Numbers(i).r; }
  int64_t Integer(int i) const override { return Numbers(i).i; }
  const Status& status() const override { return status_; }

 private:
  const Cell& Current(int i) const { return s_.cells[row_ * names_.size() + i]; }
  const Cell& Numbers(int i) const;

  std::shared_ptr<Spares> spares_;
  std::shared_ptr<TextNumbers> numbers_;
  std::vector<std::string> names_;
  mutable Storage s_;  // a text's numbers are filled in when asked for
  size_t row_ = static_cast<size_t>(-1);
  mutable char scratch_[40];
  Status status_;
};

class Ahead {
 public:
  struct Job;
  using Steps = std::shared_ptr<Job>;

  static constexpr size_t kKept = 4;
  static constexpr size_t kKeptAppends = 4;
  static constexpr int kTurnRows = 32;

  explicit Ahead(Connection* c) : c_(c) {}
  ~Ahead();
  Ahead(const Ahead&) = delete;
  Ahead& operator=(const Ahead&) = delete;

  // Hands `stmt`, prepared for `sql` and bound with `params`, to the thread,
  // after dropping the answer of the same text if there is one; false (and
  // `stmt` stays the caller's) when kKept answers are held.
  bool Send(std::string sql, std::vector<Value> params, sqlite3_stmt* stmt);
  // The rows of the answer of `sql` with `params`, waiting for it until it is
  // stepped: true when it was stepped to its end; otherwise it is dropped and
  // the caller runs the statement itself.
  bool Take(std::string_view sql, const std::vector<Value>& params,
            std::unique_ptr<ResultSet>* rows);
  // Hands the one-row insert `sql` and `rows` rows of `width` values (row
  // after row) to the thread; returns the ticket of their outcome (never 0),
  // or 0 (nothing sent) when kKept appends are on their way.
  uint64_t SendRows(std::string sql, std::vector<Value> values, size_t width, size_t rows);
  // The outcome of the rows of `ticket`, waiting for it; asked for once. An
  // error of invalid use when no such rows were sent.
  Status Outcome(uint64_t ticket);
  // Returns when no rows are on their way (their outcomes are kept).
  void AwaitRows();
  // The failure of rows whose outcome was not asked for, when there is one.
  Status UntakenFailure();
  // Hands the thread `stmt`, which the caller has stepped and keeps, to step
  // up to `rows` rows more; null (nothing sent) once the thread has stopped.
  // REQUIRES: the caller reads nothing of `stmt` until TakeSteps().
  Steps SendSteps(sqlite3_stmt* stmt, size_t rows);
  // Stops `steps` at the next row: *rows gets the rows stepped (null when
  // none), *failure the error of the step that failed. Returns the statement
  // on the last of them, or null when its rows ended (the statement went back
  // to the connection).
  sqlite3_stmt* TakeSteps(const Steps& steps, std::unique_ptr<AheadRows>* rows, Status* failure);
  // Drops every answer and outcome, stopping the read being stepped; returns
  // when the thread steps none. REQUIRES: no rows on their way (AwaitRows()).
  void Drop();
  bool empty();
  // Drops everything and joins the thread; later sends go nowhere.
  void Stop();
  // The storage of rows that went, for rows to come.
  const std::shared_ptr<AheadRows::Spares>& spares() const { return spares_; }
  // What works out a text's numbers once the thread has started; else null.
  const std::shared_ptr<TextNumbers>& numbers() const { return numbers_; }

 private:
  enum class State { kQueued, kRunning, kDone, kFailed };
  using Jobs = std::list<std::shared_ptr<Job>>;

  void Loop();
  // Steps the job's statement to its end (steps: to its limit, or until other
  // work comes, which sets them `paused`), or until it is dropped; true when
  // its rows ended without error (steps: always).
  bool Step(Job* job);
  // Whether a job that is not steps waits.
  bool OtherWork();
  // Inserts the append's rows in turns; true when every row went in.
  bool Insert(Job* job);
  // Returns when the caller's thread has left the connection alone, then
  // takes its mutex; *seen is the caller's count of uses it last saw.
  void Enter(uint64_t* seen);
  // Starts the thread unless it runs. REQUIRES: m_ held.
  void Start();
  // Removes the job at `it`: a queued one's statement goes back to the
  // connection; a running one is left to the thread, which removes it.
  // REQUIRES: m_ held by `lock`.
  Jobs::iterator Remove(Jobs::iterator it, std::unique_lock<std::mutex>& lock);

  Connection* c_;
  std::shared_ptr<AheadRows::Spares> spares_ = std::make_shared<AheadRows::Spares>();
  std::shared_ptr<TextNumbers> numbers_;  // opened with the thread
  std::mutex m_;                          // guards what follows
  std::condition_variable changed_;
  Jobs jobs_;
  uint64_t tickets_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

struct Ahead::Job {
  std::string sql;
  std::vector<Value> params;  // of a read; an append's rows
  sqlite3_stmt* stmt;
  State state = State::kQueued;
  std::atomic<bool> dropped{false};
  std::unique_ptr<AheadRows> rows;
  // Steps: at most `limit` rows, and the error of the step that failed.
  bool steps = false;
  bool paused = false;
  size_t limit = 0;
  Status failure;
  // An append: its ticket, its rows, how far it got, its outcome.
  uint64_t ticket = 0;
  size_t width = 0, count = 0, done = 0;
  BulkInsert insert;
  Status outcome;
};

}  // namespace tavlo::sqlite

#endif  // TAVLO_HOST_DB_SQLITE_AHEAD_H_
