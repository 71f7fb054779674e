// Every call of an Engine and of its result sets goes through EngineWrapper
// and the engines built on it to the engine below, with its arguments, and
// comes back with that engine's outcome. A virtual added to Engine or
// ResultSet gets its row in the tables below.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/db/watched_engine.h"
#include "tavlo/engine.h"
#include "tests/testing/faulty_engine.h"

namespace tavlo {
namespace {

// Notes each call with what it was given, in `*calls`, and answers with
// values of its own: failures named after the call, 7s and 42s.
class RecordingRows : public ResultSet {
 public:
  // The list belongs to the caller and must outlive these rows, which only hold a pointer to it.
  explicit RecordingRows(std::vector<std::string>* calls) : calls_(calls) {}

  // Each answer is one that an untouched result set would hardly give, so a wrapper that returned
  // a default of its own instead of asking below would be noticed.
  int ColumnCount() const override { return Note("ColumnCount", 7); }
  std::string ColumnName(int i) const override {
    Note("ColumnName " + std::to_string(i));
    return "NAME";
  }
  // Answers with no row and a failure together, so that the test sees both halves of Found come
  // back.
  Found Next() override { return Note("Next", Found{false, status_}); }
  bool IsNull(int i) const override { return Note("IsNull " + std::to_string(i), true); }
  Value::Kind StoredKind(int i) const override {
    return Note("StoredKind " + std::to_string(i), Value::Kind::kReal);
  }
  std::string Text(int i) const override {
    Note("Text " + std::to_string(i));
    return "text";
  }
  // The view is of a string literal, so it stays valid however long the caller keeps it.
  std::string_view TextView(int i) const override {
    return Note("TextView " + std::to_string(i), std::string_view("view"));
  }
  double Real(int i) const override { return Note("Real " + std::to_string(i), 4.5); }
  int64_t Integer(int i) const override { return Note("Integer " + std::to_string(i), 42); }

 private:
  // With no answer given, T is bool and the result is dropped, as ColumnName() and Text() do: they
  // note the call and return their string themselves.
  template <typename T = bool>
  T Note(const std::string& call, T answer = T()) const {
    calls_->push_back(call);
    return answer;
  }

  // A pointer rather than a list of its own, so that const readers can append to it and the rows
  // of a RecordingEngine write into that engine's list.
  std::vector<std::string>* calls_;
  Status status_ = Status::Error(Status::Code::kData, "rows status");
};

// Notes calls in the same form as RecordingRows. Most outcomes are failures, because a wrapper
// that swallowed a status and answered ok would pass unseen if the engine below succeeded.
class RecordingEngine : public Engine {
 public:
  std::string_view Kind() const override {
    calls.push_back("Kind");
    return "recording";
  }
  // Succeeds, unlike Exec(), since the test goes on to use the rows. They write into this engine's
  // own list, so the engine must outlive them.
  Status Query(std::string_view sql, const std::vector<Value>& params,
               std::unique_ptr<ResultSet>* rows) override {
    calls.push_back("Query " + std::string(sql) + Params(params));
    *rows = std::make_unique<RecordingRows>(&calls);
    return Status::Ok();
  }
  void Prefetch(std::string_view sql, const std::vector<Value>& params) override {
    calls.push_back("Prefetch " + std::string(sql) + Params(params));
  }
  // Sets the count and fails as well, so that a wrapper which passes on only one of the two is
  // found out.
  Status Exec(std::string_view sql, const std::vector<Value>& params, int64_t* changed) override {
    calls.push_back("Exec " + std::string(sql) + Params(params));
    *changed = 42;
    return Failed("Exec");
  }
  Status ExecScript(std::string_view script) override {
    calls.push_back("ExecScript " + std::string(script));
    return Failed("ExecScript");
  }
  // Notes the first column name alone, so `columns` must not be empty. The values and the row
  // count follow it, as in "AppendRows T A v 1".
  Status AppendRows(std::string_view table, const std::vector<std::string>& columns,
                    const std::vector<Value>& values, size_t rows) override {
    calls.push_back("AppendRows " + std::string(table) + " " + columns[0] + Params(values) + " " +
                    std::to_string(rows));
    return Failed("AppendRows");
  }
  Status Begin() override {
    calls.push_back("Begin");
    return Failed("Begin");
  }
  Status Commit() override {
    calls.push_back("Commit");
    return Failed("Commit");
  }
  Status Rollback() override {
    calls.push_back("Rollback");
    return Failed("Rollback");
  }
  std::vector<std::string> Columns(std::string_view table) override {
    calls.push_back("Columns " + std::string(table));
    return {"A", "B"};
  }
  // Notes only whether an observer was given, because its address would differ from run to run and
  // could not stand in a table.
  void SetObserver(EngineObserver* observer) override {
    calls.push_back(observer == nullptr ? "SetObserver none" : "SetObserver one");
  }

  // Mutable because Kind() is const and still has to be noted.
  mutable std::vector<std::string> calls;

 private:
  // The call's name is in the message, so an outcome that came from another call shows up as a
  // wrong text.
  static Status Failed(std::string_view call) {
    return Status::Error(Status::Code::kConstraint, std::string(call) + " refused", 19);
  }
  // Only the text of each value is written, with a space before it, so the tables pass text
  // values: one value "p" gives " p".
  static std::string Params(const std::vector<Value>& params) {
    std::string out;
    for (const Value& v : params) out += " " + v.s;
    return out;
  }
};

// The outcome a call came back with, as a text.
std::string Shown(const Status& s) { return s.ok() ? "ok" : s.message(); }

// One row of the table: `call` makes a single call on the engine under test and turns all that it
// gave back into a text.
struct EngineCall {
  const char* want;  // what the engine below records
  std::function<std::string(Engine&)> call;
  const char* outcome;  // what comes back
};

// Query() has no row here, because its result set must be tested too; the test body calls it by
// itself.
const std::vector<EngineCall>& EngineCalls() {
  static const std::vector<EngineCall> calls = {
      {"Kind", [](Engine& e) { return std::string(e.Kind()); }, "recording"},
      {"Prefetch SELECT 1 p",
       [](Engine& e) {
         e.Prefetch("SELECT 1", {Value::TextValue("p")});
         return std::string("-");
       },
       "-"},
      {"Exec UPDATE T p",
       [](Engine& e) {
         // Starts at 0, so the 42 in the outcome can only have come through the pointer from the
         // engine below.
         int64_t changed = 0;
         Status s = e.Exec("UPDATE T", {Value::TextValue("p")}, &changed);
         return Shown(s) + " " + std::to_string(changed);
       },
       "Exec refused 42"},
      {"ExecScript CREATE", [](Engine& e) { return Shown(e.ExecScript("CREATE")); },
       "ExecScript refused"},
      {"AppendRows T A v 1",
       [](Engine& e) { return Shown(e.AppendRows("T", {"A"}, {Value::TextValue("v")}, 1)); },
       "AppendRows refused"},
      {"Begin", [](Engine& e) { return Shown(e.Begin()); }, "Begin refused"},
      {"Commit", [](Engine& e) { return Shown(e.Commit()); }, "Commit refused"},
      {"Rollback", [](Engine& e) { return Shown(e.Rollback()); }, "Rollback refused"},
      {"Columns T",
       [](Engine& e) {
         std::string out;
         for (const std::string& c : e.Columns("T")) out += c;
         return out;
       },
       "AB"},
      {"SetObserver one",
       [](Engine& e) {
         // Static, so that the pointer handed to the engine stays good after this function
         // returns.
         static EngineObserver observer;
         e.SetObserver(&observer);
         return std::string("-");
       },
       "-"},
  };
  return calls;
}

// The same for a result set: `want` is the note that RecordingRows makes, `outcome` its answer as
// a text.
struct RowsCall {
  const char* want;
  std::function<std::string(ResultSet&)> call;
  const char* outcome;
};

// Column 3 is asked for throughout, so that an index which is dropped or replaced by 0 changes the
// note. The outcome "2" of StoredKind is the number of Value::Kind::kReal.
const std::vector<RowsCall>& RowsCalls() {
  static const std::vector<RowsCall> calls = {
      {"ColumnCount", [](ResultSet& r) { return std::to_string(r.ColumnCount()); }, "7"},
      {"ColumnName 3", [](ResultSet& r) { return r.ColumnName(3); }, "NAME"},
      {"Next",
       [](ResultSet& r) {
         // Joins both halves of Found: a `found` of false prints as 0, followed by the message of
         // the status.
         Found row = r.Next();
         return std::to_string(row.found) + " " + row.status.message();
       },
       "0 rows status"},
      {"IsNull 3", [](ResultSet& r) { return std::to_string(r.IsNull(3)); }, "1"},
      {"StoredKind 3",
       [](ResultSet& r) { return std::to_string(static_cast<int>(r.StoredKind(3))); }, "2"},
      {"Text 3", [](ResultSet& r) { return r.Text(3); }, "text"},
      {"TextView 3", [](ResultSet& r) { return std::string(r.TextView(3)); }, "view"},
      {"Real 3", [](ResultSet& r) { return std::to_string(r.Real(3)); }, "4.500000"},
      {"Integer 3", [](ResultSet& r) { return std::to_string(r.Integer(3)); }, "42"},
  };
  return calls;
}

// Each call of `rows` is recorded in `*calls`, once, and gives the answer.
void ExpectEveryRowsCallReaches(ResultSet& rows, std::vector<std::string>* calls) {
  for (const RowsCall& c : RowsCalls()) {
    // Emptied before each call, so that the comparison below sees the notes of this call alone.
    calls->clear();
    EXPECT_EQ(c.call(rows), c.outcome) << c.want;
    // The whole list is compared, not just searched. A call forwarded twice fails, and so does one
    // answered through another, such as Text(3) by way of TextView(3), which would leave the note
    // "TextView 3".
    EXPECT_EQ(*calls, std::vector<std::string>{c.want});
  }
}

// The wrapper itself and each engine built on it, doing nothing of its own
// (no fault injected, none to note that changes an outcome).
struct Wrapped {
  const char* name;
  std::function<std::unique_ptr<Engine>(Engine*)> make;
};

// Runs the tables against each wrapping engine over a fresh recorder, then against the rows its
// Query() hands out, and last against a ResultSetWrapper built directly.
TEST(EngineWrapperTest, EveryCallReachesTheEngineBelowAndComesBackAsItsOutcome) {
  // Declared ahead of the wrappers because the WatchedEngine is given its address.
  FirstFailure fault;
  const Wrapped wrapped[] = {
      {"EngineWrapper", [](Engine* e) { return std::make_unique<EngineWrapper>(e); }},
      {"WatchedEngine",
       [&](Engine* e) {
         // This one takes its engine through Watch() rather than its constructor, hence the extra
         // step.
         auto w = std::make_unique<WatchedEngine>(&fault);
         w->Watch(e);
         return w;
       }},
      {"FaultyEngine", [](Engine* e) { return std::make_unique<FaultyEngine>(e, 0, false); }},
  };
  for (const Wrapped& w : wrapped) {
    SCOPED_TRACE(w.name);
    // Declared before `engine` and `rows`, so it is destroyed after both, which hold pointers into
    // it.
    RecordingEngine below;
    std::unique_ptr<Engine> engine = w.make(&below);
    for (const EngineCall& c : EngineCalls()) {
      below.calls.clear();
      EXPECT_EQ(c.call(*engine), c.outcome) << c.want;
      EXPECT_EQ(below.calls, std::vector<std::string>{c.want});
    }

    // Drops the note of the last table row, so that the Query() below is compared alone.
    below.calls.clear();
    std::unique_ptr<ResultSet> rows;
    // Asserted rather than expected, because the checks that follow use `rows`.
    ASSERT_TRUE(engine->Query("SELECT 2", {Value::TextValue("q")}, &rows).ok());
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(below.calls, std::vector<std::string>{"Query SELECT 2 q"});
    ExpectEveryRowsCallReaches(*rows, &below.calls);
  }
  // Here the rows have no engine behind them, so a plain list takes the notes.
  std::vector<std::string> calls;
  ResultSetWrapper rows(std::make_unique<RecordingRows>(&calls));
  SCOPED_TRACE("ResultSetWrapper");
  ExpectEveryRowsCallReaches(rows, &calls);
}

}  // namespace
}  // namespace tavlo
