/*
 * Runs statements on a worker thread that shares the caller's SQLite connection, and keeps their
 * results in memory until they are collected. Reads, appends and steps are all jobs in one list:
 * the caller's methods queue and collect them under m_, while Loop() picks one, works on it with
 * m_ released and then settles its state. The connection has a mutex of its own, which Remove()
 * may take while holding m_, so the worker must hold just one of the two at a time. AheadRows
 * copies what it reads, so its rows outlive their statement.
 */
#include "host/db/sqlite_ahead.h"

#include <pthread.h>

#include <charconv>
#include <csignal>

#include "host/db/sqlite_status.h"
#include "tavlo/ascii.h"

namespace tavlo::sqlite {

AheadRows::Storage AheadRows::Spares::Take() {
  std::lock_guard<std::mutex> lock(m_);
  if (kept_.empty()) return {};
  Storage s = std::move(kept_.back());
  kept_.pop_back();
  return s;
}

// Clearing keeps the capacity of both buffers, which is what makes a spare worth keeping. A
// storage beyond kKept is simply freed.
void AheadRows::Spares::Give(Storage storage) {
  storage.cells.clear();
  storage.texts.clear();
  std::lock_guard<std::mutex> lock(m_);
  if (kept_.size() < kKept) kept_.push_back(std::move(storage));
}

std::shared_ptr<TextNumbers> TextNumbers::Open() {
  std::shared_ptr<TextNumbers> numbers(new TextNumbers());
  // SQLite's own locking is left out because m_ already lets one conversion in at a time.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(":memory:", &numbers->db_, flags, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(numbers->db_, "SELECT ?1", -1, &numbers->stmt_, nullptr) != SQLITE_OK) {
    // The destructor cleans up after a half-finished open: SQLite may hand back a handle even when
    // opening fails, and closing or finalizing null does nothing.
    return nullptr;
  }
  return numbers;
}

TextNumbers::~TextNumbers() {
  sqlite3_finalize(stmt_);
  sqlite3_close_v2(db_);
}

// Converts as SQLite does, so "12abc" gives 12 and 12.0. When the step gives no row, *i and *r
// keep what they held.
void TextNumbers::Of(std::string_view text, int64_t* i, double* r) {
  std::lock_guard<std::mutex> lock(m_);
  // A text bound without a copy is the value the column read gives: the
  // accessors convert it as they convert any text.
  sqlite3_bind_text(stmt_, 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  if (sqlite3_step(stmt_) == SQLITE_ROW) {
    *i = sqlite3_column_int64(stmt_, 0);
    *r = sqlite3_column_double(stmt_, 0);
  }
  sqlite3_reset(stmt_);
  // The binding points into the caller's text, so it must go before this returns.
  sqlite3_clear_bindings(stmt_);
}

AheadRows::AheadRows(sqlite3_stmt* stmt, std::shared_ptr<Spares> spares,
                     std::shared_ptr<TextNumbers> numbers)
    : spares_(std::move(spares)), numbers_(std::move(numbers)), s_(spares_->Take()) {
  int n = sqlite3_column_count(stmt);
  names_.reserve(n);
  for (int i = 0; i < n; ++i) {
    const char* name = sqlite3_column_name(stmt, i);
    names_.push_back(AsciiUpper(name != nullptr ? name : ""));
  }
}

AheadRows::~AheadRows() { spares_->Give(std::move(s_)); }

void AheadRows::AddRow(sqlite3_stmt* stmt) {
  for (size_t c = 0; c < names_.size(); ++c) {
    // One call under the connection's mutex, the rest on the value itself.
    sqlite3_value* value = sqlite3_column_value(stmt, static_cast<int>(c));
    // The cell is added before the type is known so that a NULL takes its place too. Rows lie one
    // after another, names_.size() cells each, and a skipped cell would shift every later one.
    Cell& cell = s_.cells.emplace_back();
    // The type first: a later conversion to text may change what SQLite says.
    switch (sqlite3_value_type(value)) {
      case SQLITE_NULL:
        continue;
      case SQLITE_INTEGER:
        cell.kind = Value::Kind::kInteger;
        break;
      case SQLITE_FLOAT:
        cell.kind = Value::Kind::kReal;
        break;
      // Blobs land here along with texts and are kept as text.
      default: {
        cell.kind = Value::Kind::kText;
        const unsigned char* p = sqlite3_value_text(value);
        // An offset and not a pointer, since texts may move as it grows.
        cell.at = s_.texts.size();
        if (p != nullptr) {
          cell.size = static_cast<uint32_t>(sqlite3_value_bytes(value));
          s_.texts.append(reinterpret_cast<const char*>(p), cell.size);
        }
        // A text's numbers are seldom asked for: worked out then, off the
        // connection's mutex.
        if (numbers_ != nullptr) {
          // The cell's i and r are not valid until Numbers() has filled them in.
          cell.numbers = false;
          continue;
        }
        break;
      }
    }
    cell.i = sqlite3_value_int64(value);
    cell.r = sqlite3_value_double(value);
  }
}

// Works a text's numbers out once and keeps them in the cell, so a later Real() or Integer() on it
// costs no conversion. Before the first Next() there is no current row to read.
const AheadRows::Cell& AheadRows::Numbers(int i) const {
  Cell& cell = s_.cells[row_ * names_.size() + i];
  if (!cell.numbers) {
    numbers_->Of(std::string_view(s_.texts).substr(cell.at, cell.size), &cell.i, &cell.r);
    cell.numbers = true;
  }
  return cell;
}

bool AheadRows::Next() {
  // row_ starts at the largest size_t, so the first call wraps to 0. With 3 rows it goes 0, 1, 2
  // and then rests at 3, where further calls keep returning false.
  size_t next = row_ + 1;
  if (next >= rows()) {
    row_ = rows();
    return false;
  }
  row_ = next;
  return true;
}

// A text's view points into the stored texts, but a number's points into scratch_, which the next
// number written by these rows overwrites.
std::string_view AheadRows::TextView(int i) const {
  const Cell& v = Current(i);
  switch (v.kind) {
    case Value::Kind::kText:
      return std::string_view(s_.texts).substr(v.at, v.size);
    case Value::Kind::kInteger:
      return std::string_view(scratch_,
                              std::to_chars(scratch_, scratch_ + sizeof scratch_, v.i).ptr);
    // The "!" keeps a decimal point, so 2 is written as 2.0 and not as an integer.
    case Value::Kind::kReal:
      // As SQLite writes a real as text.
      sqlite3_snprintf(sizeof scratch_, scratch_, "%!.15g", v.r);
      return scratch_;
    case Value::Kind::kNull:
      break;
  }
  return {};
}

Ahead::~Ahead() { Stop(); }

// m_ is released before the join because the worker needs it to finish its job and see stop_. A
// second call finds nothing to join, so the destructor may follow an explicit Stop().
void Ahead::Stop() {
  {
    std::unique_lock<std::mutex> lock(m_);
    for (auto it = jobs_.begin(); it != jobs_.end();) it = Remove(it, lock);
    stop_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool Ahead::Send(std::string sql, std::vector<Value> params, sqlite3_stmt* stmt) {
  {
    std::unique_lock<std::mutex> lock(m_);
    if (stop_) return false;
    size_t reads = 0;
    for (auto it = jobs_.begin(); it != jobs_.end();) {
      Job* job = it->get();
      if (job->steps || job->ticket != 0) {
        ++it;
        continue;
      }
      // The old answer goes before the count is checked, so sending a held text again works even
      // when kKept reads are held. A running one is just marked as dropped here.
      if (job->sql == sql && !job->dropped) {
        it = Remove(it, lock);
        continue;
      }
      ++reads;
      ++it;
    }
    if (reads >= kKept) return false;
    auto job = std::make_shared<Job>();
    job->sql = std::move(sql);
    job->params = std::move(params);
    job->stmt = stmt;
    jobs_.push_back(std::move(job));
    Start();
  }
  changed_.notify_all();
  return true;
}

void Ahead::Start() {
  if (thread_.joinable()) return;
  numbers_ = TextNumbers::Open();
  // Signals go to the caller's thread, never to this one.
  sigset_t all, old;
  sigfillset(&all);
  // A new thread inherits the mask of the thread that creates it, hence the block before and the
  // restore after.
  pthread_sigmask(SIG_BLOCK, &all, &old);
  thread_ = std::thread([this] { Loop(); });
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

uint64_t Ahead::SendRows(std::string sql, std::vector<Value> values, size_t width, size_t rows) {
  uint64_t ticket = 0;
  {
    std::lock_guard<std::mutex> lock(m_);
    if (stop_) return 0;
    size_t appends = 0;
    // An append that has finished still counts until Outcome() takes it, so kKeptAppends outcomes
    // left untaken stop further sends.
    for (const auto& job : jobs_) appends += job->ticket != 0;
    if (appends >= kKeptAppends) return 0;
    auto job = std::make_shared<Job>();
    job->sql = std::move(sql);
    job->params = std::move(values);
    job->stmt = nullptr;
    // Counting starts at 1, which leaves 0 free to mean that a job is no append.
    job->ticket = ticket = ++tickets_;
    job->width = width;
    job->count = rows;
    jobs_.push_back(std::move(job));
    Start();
  }
  changed_.notify_all();
  return ticket;
}

Status Ahead::Outcome(uint64_t ticket) {
  std::unique_lock<std::mutex> lock(m_);
  for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
    Job* job = it->get();
    // Reads and steps carry ticket 0, so asking for 0 must not match them.
    if (job->ticket != ticket || ticket == 0) continue;
    changed_.wait(lock,
                  [job] { return job->state == State::kDone || job->state == State::kFailed; });
    Status outcome = std::move(job->outcome);
    // The job goes with its outcome; asking again for the same ticket gives the error below.
    jobs_.erase(it);
    return outcome;
  }
  return Status::Error(Status::Code::kInvalidUse, "no rows are on their way");
}

void Ahead::AwaitRows() {
  std::unique_lock<std::mutex> lock(m_);
  changed_.wait(lock, [this] {
    for (const auto& job : jobs_) {
      if (job->ticket != 0 && (job->state == State::kQueued || job->state == State::kRunning)) {
        return false;
      }
    }
    return true;
  });
}

Status Ahead::UntakenFailure() {
  std::lock_guard<std::mutex> lock(m_);
  for (const auto& job : jobs_) {
    // The outcome is copied and the job stays, so Outcome() can still report it.
    if (job->ticket != 0 && job->state == State::kFailed) return job->outcome;
  }
  return Status::Ok();
}

bool Ahead::Take(std::string_view sql, const std::vector<Value>& params,
                 std::unique_ptr<ResultSet>* rows) {
  std::unique_lock<std::mutex> lock(m_);
  for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
    Job* job = it->get();
    if (job->ticket != 0 || job->steps || job->dropped || job->sql != sql) continue;
    bool same = job->params.size() == params.size();
    for (size_t i = 0; same && i < params.size(); ++i) {
      const Value& a = job->params[i];
      const Value& b = params[i];
      // NaN differs from itself, so two NaN parameters are matched by that very test; otherwise
      // such an answer could not be taken.
      same = a.kind == b.kind && a.i == b.i && a.s == b.s &&
             (a.r == b.r || (a.r != a.r && b.r != b.r));
    }
    if (!same) continue;
    changed_.wait(lock,
                  [job] { return job->state == State::kDone || job->state == State::kFailed; });
    bool done = job->state == State::kDone;
    if (done) *rows = std::move(job->rows);
    // A failed read is removed as well, and false sends the caller to run the statement itself.
    jobs_.erase(it);
    return done;
  }
  return false;
}

Ahead::Steps Ahead::SendSteps(sqlite3_stmt* stmt, size_t rows) {
  Steps job;
  {
    std::lock_guard<std::mutex> lock(m_);
    if (stop_) return nullptr;
    // The caller's share keeps the job alive after it leaves jobs_, so TakeSteps() can still read
    // its rows and statement.
    job = std::make_shared<Job>();
    job->stmt = stmt;
    job->steps = true;
    job->limit = rows;
    jobs_.push_back(job);
    Start();
  }
  changed_.notify_all();
  return job;
}

sqlite3_stmt* Ahead::TakeSteps(const Steps& steps, std::unique_ptr<AheadRows>* rows,
                               Status* failure) {
  std::unique_lock<std::mutex> lock(m_);
  auto it = jobs_.begin();
  while (it != jobs_.end() && *it != steps) ++it;
  // Stopped where they got to: the caller steps the rest sooner than it
  // would wait for them.
  if (it != jobs_.end()) Remove(it, lock);
  // Waiting for kDone alone is enough, as Step() returns true for steps even when one failed. A
  // job that was still queued has been set to kDone by Remove().
  changed_.wait(lock, [&] { return steps->state == State::kDone; });
  *rows = std::move(steps->rows);
  *failure = steps->failure;
  // Null when the rows ended or a step failed, since Step() has then released the statement.
  sqlite3_stmt* stmt = steps->stmt;
  steps->stmt = nullptr;
  return stmt;
}

void Ahead::Drop() {
  std::unique_lock<std::mutex> lock(m_);
  for (auto it = jobs_.begin(); it != jobs_.end();) it = Remove(it, lock);
  // A running job is erased by the worker, so an empty list means that it has let go of the
  // connection.
  changed_.wait(lock, [this] { return jobs_.empty(); });
}

bool Ahead::empty() {
  std::lock_guard<std::mutex> lock(m_);
  return jobs_.empty();
}

Ahead::Jobs::iterator Ahead::Remove(Jobs::iterator it, std::unique_lock<std::mutex>& lock) {
  (void)lock;
  Job* job = it->get();
  switch (job->state) {
    case State::kQueued: {
      if (job->steps) {
        // Not stepped, or set aside for other work: the statement stays on
        // the last row stepped.
        job->state = State::kDone;
        return jobs_.erase(it);
      }
      if (job->stmt != nullptr) {
        // The thread never takes the connection's mutex while it holds m_.
        Connection::Use use(*c_);
        c_->Release(job->stmt);
      }
      return jobs_.erase(it);
    }
    case State::kRunning:
      // The worker is using the job without m_, so it cannot be erased here. The flag is atomic
      // because the worker reads it between rows.
      job->dropped = true;
      return std::next(it);
    case State::kDone:
    case State::kFailed:
      break;
  }
  return jobs_.erase(it);
}

void Ahead::Loop() {
  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    Job* job = nullptr;
    // Steps go last: the caller steps them itself when this thread has no
    // time for them.
    changed_.wait(lock, [&] {
      for (auto& j : jobs_) {
        if (j->state != State::kQueued) continue;
        // The first waiting read or append wins at once; steps are remembered but the search goes
        // on past them.
        if (!j->steps) {
          job = j.get();
          return true;
        }
        if (job == nullptr) job = j.get();
      }
      return job != nullptr || stop_;
    });
    // Reached just when stop_ is set and nothing is queued.
    if (job == nullptr) return;
    job->state = State::kRunning;
    lock.unlock();
    bool done = job->ticket != 0 ? Insert(job) : Step(job);
    lock.lock();
    job->state = done ? State::kDone : State::kFailed;
    // Paused steps keep their place, rows and statement, and a later turn carries on from there.
    // Dropped ones stay kDone, which is what TakeSteps() waits for.
    if (job->paused && !job->dropped) job->state = State::kQueued;
    job->paused = false;
    if (job->dropped) {
      for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
        if (it->get() == job) {
          jobs_.erase(it);
          break;
        }
      }
    }
    changed_.notify_all();
  }
}

bool Ahead::OtherWork() {
  std::lock_guard<std::mutex> lock(m_);
  for (const auto& job : jobs_) {
    if (!job->steps && job->state == State::kQueued) return true;
  }
  return false;
}

void Ahead::Enter(uint64_t* seen) {
  // The caller's thread goes first, and keeps the connection while it goes
  // on using it.
  for (;;) {
    // Goes on after one pass in which nobody waits and the count has not moved. With 7 last seen
    // and 9 now, it notes 9, yields and looks again.
    bool busy = c_->wanted() || c_->uses() != *seen;
    *seen = c_->uses();
    if (!busy) break;
    std::this_thread::yield();
  }
  // Never asleep on the mutex: the caller's thread would have to wake it.
  while (sqlite3_mutex_try(c_->mu()) != SQLITE_OK) std::this_thread::yield();
}

bool Ahead::Step(Job* job) {
  sqlite3* db = c_->db();
  uint64_t seen = c_->uses();
  for (;;) {
    Enter(&seen);
    if (job->rows == nullptr) job->rows = std::make_unique<AheadRows>(job->stmt, spares_, numbers_);
    // The transaction ended meanwhile by the caller's own statement: the
    // answer would not be the one its Query() gives. Steps stop there, and the
    // caller steps the rest itself.
    bool gone = job->dropped || sqlite3_get_autocommit(db) || !c_->ended().ok();
    if (job->steps && gone) {
      sqlite3_mutex_leave(c_->mu());
      return true;
    }
    bool more = true, done = false;
    // A read of 70 rows that nobody interrupts takes three turns: 32, 32, then 6 and the end.
    for (int n = 0; n < kTurnRows; ++n) {
      if (job->steps && (job->rows->rows() >= job->limit || job->dropped)) {
        more = false;
        break;
      }
      // For a read whose transaction has gone, the made-up abort leads through the normal failure
      // path: the statement is released, the rows are discarded and the caller runs it again.
      int rc = gone ? SQLITE_ABORT : sqlite3_step(job->stmt);
      if (rc == SQLITE_ROW) {
        job->rows->AddRow(job->stmt);
        if (c_->wanted() || c_->uses() != seen) break;
        continue;
      }
      more = false;
      done = rc == SQLITE_DONE;
      // The rows stepped come before the error, as for the caller's own steps.
      if (!done && !gone) {
        Status failure = c_->Failure();
        if (job->steps) job->failure = std::move(failure);
      }
      c_->Release(job->stmt);
      job->stmt = nullptr;
      // A read is answered whole or not at all, while steps keep the rows that came before the
      // error.
      if (!done && !job->steps) job->rows.reset();
      break;
    }
    sqlite3_mutex_leave(c_->mu());
    if (!more) return done || job->steps;
    // OtherWork() locks m_, so it is asked only after the connection's mutex is released. Asking
    // earlier could deadlock with Remove(), which takes the two the other way round.
    if (job->steps && OtherWork()) {
      job->paused = true;
      return true;
    }
  }
}

bool Ahead::Insert(Job* job) {
  sqlite3* db = c_->db();
  uint64_t seen = c_->uses();
  for (;;) {
    Enter(&seen);
    // Opens the insert in the first turn only; later turns find it open and go on from job->done.
    if (!job->insert.open() && job->outcome.ok()) {
      // Only inside the transaction the rows were sent in.
      if (!c_->ended().ok()) {
        job->outcome = c_->ended();
      } else if (sqlite3_get_autocommit(db)) {
        job->outcome = Status::Error(Status::Code::kInvalidUse, "no transaction is open");
      } else {
        job->outcome = job->insert.Open(*c_, job->sql);
      }
    }
    for (int n = 0; job->outcome.ok() && job->done < job->count && n < kTurnRows; ++n) {
      if (job->dropped) {
        job->outcome = Status::Error(Status::Code::kInvalidUse, "the rows were dropped");
        break;
      }
      // The job's rows stay until it goes.
      job->outcome = job->insert.Add(*c_, job->params.data() + job->done * job->width, job->width);
      if (!job->outcome.ok()) break;
      ++job->done;
      if (c_->wanted() || c_->uses() != seen) break;
    }
    const bool finished = !job->outcome.ok() || job->done == job->count;
    // Close() gets the outcome by pointer, so the result is read after it and not before. An
    // append of no rows gets here in its first turn.
    if (finished) job->insert.Close(*c_, &job->outcome);
    sqlite3_mutex_leave(c_->mu());
    if (finished) return job->outcome.ok();
  }
}

}  // namespace tavlo::sqlite
