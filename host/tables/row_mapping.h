// A row mapping: how the columns of a result land in a table's record buffer
// and how the buffer's fields go out as statement parameters.
//
// Columns map to fields by name, case aside and any "TABLE." prefix aside;
// a column without a field is ignored and a field without a column keeps its
// value. Stored forms: a text goes out without its trailing blanks, except
// that a zero-terminated text made only of blanks goes out as one blank; a
// blank-padded fixed text that is all blanks goes out as the empty text. A
// zero date goes out as NULL and a NULL comes back as the zero date. Texts
// come back cut to their field, never inside a UTF-8 character.
//
// Thread safety: none; it belongs to its table's thread.
// Failure contract: loading never fails. A value unfit for its field (a date
// that is not a date, a text too wide or holding a NUL byte, a number field's
// text that is not wholly a number, a number that is not finite, a
// whole-number field's fraction) is loaded all the same (zero date, cut text,
// the text's leading number) and, when a note is asked for and still empty,
// noted there: the table, column and value, the row's key, and why; or, into
// a FirstFailure, noted as its failure of kind kData without a statement.
#ifndef TAVLO_HOST_TABLES_ROW_MAPPING_H_
#define TAVLO_HOST_TABLES_ROW_MAPPING_H_

#include <string>
#include <string_view>
#include <vector>

#include "tavlo/engine.h"
#include "tavlo/records.h"

namespace tavlo {

// Whether two column names are the same, ASCII case aside.
bool SameName(std::string_view a, std::string_view b);

class RowMapping {
 public:
  // For each result column, the index of its field, or -1.
  using ColumnMap = std::vector<int>;

  RowMapping(const TableDesc& desc, void* record) : desc_(desc), record_(record) {}

  const TableDesc& desc() const { return desc_; }
  void* record() const { return record_; }

  void MapColumns(const ResultSet& rows, ColumnMap* map) const;
  // Fills the buffer from the current row of `rows` by `map`; `unfit`, when
  // not null and empty, receives the note of the row's first unfit value.
  void Load(const ResultSet& rows, const ColumnMap& map, std::string* unfit) const;
  // The same, noting the row's first unfit value in `fault` (when not null)
  // with FirstFailure::Note().
  void Load(const ResultSet& rows, const ColumnMap& map, FirstFailure* fault) const;
  // The buffer's field `f` as a statement parameter, in its stored form.
  void FieldValue(const FieldDesc& f, Value* v) const;
  // The buffer's fields that an append writes (those the engine does not
  // assign), in order, into (*out)[from...].
  void RowValues(std::vector<Value>* out, size_t from) const;
  // For each column of a result mapped by `map`, the kind in which a
  // HeldRows keeps it to be loaded (kNull: a column without a field).
  std::vector<Value::Kind> HeldKinds(const ColumnMap& map) const;

 private:
  // "TABLE.COLUMN of KEY 'k' is 'value'" and `why`.
  std::string UnfitNote(const FieldDesc& f, std::string_view value, std::string_view why) const;

  const TableDesc& desc_;
  void* record_;
};

// The columns an append writes: those the engine does not assign, in order.
std::vector<std::string> InsertedColumns(const TableDesc& desc);

}  // namespace tavlo

#endif  // TAVLO_HOST_TABLES_ROW_MAPPING_H_
