// A table's access object: the record-level operations that the procedure
// uses on one table and its record buffer. It puts together four parts, each
// in host/tables/ with its own contract: the row mapping (row_mapping.h), the
// rows of a statement and their blocks (row_stream.h), the key fetch and its
// cache (key_fetch.h), and the appends, kept or one by one (appends.h).
//
//   Send(sql)   run a statement whose rows then come one at a time by Next().
//   Next()      fetch the next row into the buffer, columns mapped by name.
//   Fetch()     fetch the row whose key equals the buffer's key fields.
//   Clear()     blank every text field, zero every number and date.
//   Append()    insert the buffer as a new row.
//   Records()   the number of rows in the table (-1 when the engine fails).
//
// Kept appends: KeepAppends(n) with n > 1 makes AppendKept() keep the buffer to
// be inserted with the rows kept before it, n rows to one statement; without it
// AppendKept() is Append(). The kept rows go when there are n of them, at
// SendKept(), and before any other call that reaches the table (Append, Send,
// Fetch, Records, KeepAppends(1)). Close() and Attach() drop them, and Attach()
// ends the keeping. Only a call that sends the rows can fail. When the
// statement of the kept rows fails for a reason that is not common to every row
// (a busy or locked database, an I/O error, a lost connection), they are sent
// again one at a time: the rows before the first that
// fails on its own are then in the table, and AppendKept() or SendKept() put
// that row back into the buffer and return its own error (the other
// calls leave the buffer as it is). The call that sends the rows reports
// their outcome.
//
// Reading ahead: ReadAhead(n) with n > 1 makes Next() read the rows of a
// Send() n at a time, a block, and hand them out one by one, so that
// TextsAhead() can tell what comes and read_ahead_block() which block the
// current row came from; an error met while reading ahead comes after the
// rows read before it, as it would without. Rows read ahead already are
// handed out whatever ReadAhead() says later. TextsOfNextBlock() reads the
// block after the current one when it is asked (so at most two blocks are
// held), to tell what the next block holds before it starts. Attach() and
// Close() drop them.
//
// Stored forms: a text goes in without its trailing blanks, except that a
// zero-terminated text made only of blanks goes in as one blank (an active
// employee's EMP.ESTADO is ' '); a blank-padded fixed text that is all blanks
// goes in as the empty text. A zero date goes in as NULL and a NULL comes back
// as the zero date. Texts come back cut to their field, never inside a UTF-8
// character: blank-padded into a fixed field, zero-terminated into a text
// field. Columns without a field are ignored; fields without a column keep
// their value.
//
// Fetch() selects by every key field; a table without key fields fetches its
// first row. A Fetch() that finds no row leaves the buffer as it was (no
// error).
//   Open(), Close(): open and close the table with its relations.
//
// AnswerSends(source): Send() asks the source first, and the rows it answers
// with stand for the engine's (a block of rows read at once for statements
// still to come); what it leaves goes to the engine.
//
// While CacheFetches(true) is in force, Fetch() answers a key it has fetched
// before (found or not) from what it read then, without the engine. Append(),
// Send(), Attach() and CacheFetches(false) drop what it holds. For a table
// that nothing else writes meanwhile, in one transaction: the caller turns the
// cache off before anything may change the table.
//
// Failures: each call that reaches the engine returns its outcome, a Status
// (the engine's error, its kind, text and number) or, for Next(), Fetch() and
// Records(), a value with its Status. A fetch that finds no row is no
// failure. A value unfit for its field is no failure of the call that loads
// it: the row is loaded, and the value noted in the FirstFailure given to
// Attach() (the host's run.fault).
//
// Thread safety: a table belongs to the thread whose host holds it.
// Failure contract: nothing throws; each call says in its result whether it
// worked, and why not. REQUIRES: the host has an engine attached (Host::Attach).
#ifndef TAVLO_TABLE_H_
#define TAVLO_TABLE_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tavlo/engine.h"
#include "tavlo/records.h"
#include "tavlo/status.h"

namespace tavlo {

class Appends;
class KeyFetch;
class RowMapping;
class RowStream;
class Table;

// What may answer a table's Send() in the engine's place.
class RowSource {
 public:
  virtual ~RowSource() = default;
  // Whether it answers `sql`; when it does, *rows holds the rows the engine
  // would give for it, in their order.
  virtual bool Answer(Table& table, std::string_view sql, std::unique_ptr<ResultSet>* rows) = 0;
};

// Records(): the number of rows, or -1 and why.
struct Counted {
  Long rows = -1;
  Status status;
};

class Table {
 public:
  Table(const TableDesc& desc, void* record);
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // With `fault`, a row with a value unfit for its field is noted in it
  // (FirstFailure::Note(), of kind kData without a statement): the table,
  // column and value, the row's key, and why (a date that is not a date, a
  // text too wide for its field or holding a NUL byte, a number field's text
  // that is not wholly a number, a number that is not finite, a whole-number
  // field's fraction). The row is loaded all the same (zero date, cut text,
  // the text's leading number).
  void Attach(Engine* engine, FirstFailure* fault = nullptr);
  Engine* engine() const { return engine_; }
  const TableDesc& desc() const { return desc_; }

  Status Send(std::string_view sql);
  Found Next();
  Found Fetch();
  void Clear();
  Status Append();
  void CacheFetches(bool on);

  // Kept appends (see above).
  void KeepAppends(size_t rows);
  Status AppendKept();
  Status SendKept();

  // Answers to Send() (see above); null: none.
  void AnswerSends(std::unique_ptr<RowSource> source);

  // Reading ahead (see above).
  void ReadAhead(size_t rows);
  // For each column of `rows`, the kind in which a HeldRows keeps it to be
  // loaded into this table's fields (kNull: a column without a field).
  std::vector<Value::Kind> HeldKinds(const ResultSet& rows) const;
  // The texts of `column` in the rows of the current block not yet handed
  // out by Next(), in their order, each cut as its field would hold it.
  std::vector<std::string> TextsAhead(std::string_view column) const;
  // The texts of `column` in every row of the current block, handed out or
  // not; empty when not reading ahead.
  std::vector<std::string> TextsOfBlock(std::string_view column) const;
  // The texts of `column` in the rows of the block after the current one,
  // read now when not yet read; empty when not reading ahead or at the end.
  std::vector<std::string> TextsOfNextBlock(std::string_view column);
  // A number that changes with each block of rows read ahead (with each row
  // when none is read ahead: a block of one) and with each Send().
  uint64_t read_ahead_block() const;
  Counted Records();
  void Open();
  void Close();
  bool is_open() const { return open_; }

  // Fills the buffer from the current row of `rows`, by column name. Texts
  // too wide for their field are cut; a date that is not a date is zero; a
  // text in a number field gives its leading number; an unfit value is noted
  // as Attach() says.
  void Load(const ResultSet& rows);
  // The same, noting an unfit value into *unfit (when empty) instead.
  void Load(const ResultSet& rows, std::string* unfit);

 private:
  // Sends the kept appends; `put_back`: a refused row goes back into the
  // buffer (not when the buffer holds a row of the caller's own).
  Status SendKeptRows(bool put_back);

  const TableDesc& desc_;
  void* record_;
  Engine* engine_ = nullptr;
  FirstFailure* fault_ = nullptr;
  // The table's jobs, each in host/tables/ with its contract.
  std::unique_ptr<RowMapping> mapping_;  // row_mapping.h: columns to fields and back
  std::unique_ptr<RowStream> stream_;    // row_stream.h: Send()'s rows, in blocks
  std::unique_ptr<KeyFetch> fetch_;      // key_fetch.h: Fetch() and its cache
  std::unique_ptr<Appends> appends_;     // appends.h: Append() and the kept appends
  std::unique_ptr<RowSource> source_;
  std::vector<int> load_map_;  // Load()'s columns to fields
  bool open_ = false;
};

}  // namespace tavlo

#endif  // TAVLO_TABLE_H_
