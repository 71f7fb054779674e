#include "app/selection_notes.h"

#include <cstdint>

#include "app/commands.h"
#include "app/run_setup.h"
#include "app/tr.h"
#include "tavlo/shown_text.h"

namespace tavlo::app {
namespace {

// The state of an active employee: one blank.
constexpr char kActive[] = " ";

// The conditions of the employee statement, as bound parameters.
constexpr char kOfType[] = " FROM EMP WHERE TIPO_NOM = ?";
constexpr char kOfClass[] = " FROM EMP WHERE TIPO_NOM = ? AND CLASE_NOM = ?";
constexpr char kSelected[] = " FROM EMP WHERE TIPO_NOM = ? AND CLASE_NOM = ? AND ESTADO = ?";
// A state that differs from one blank only in blanks: empty, or two blanks.
constexpr char kBlankState[] =
    " FROM EMP WHERE TIPO_NOM = ? AND CLASE_NOM = ? AND ESTADO <> ? AND rtrim(ESTADO) = ''";

Status CountOf(Engine& db, const std::string& from, const std::vector<Value>& params,
               int64_t* count) {
  *count = 0;
  std::unique_ptr<ResultSet> rows;
  Status st = db.Query("SELECT COUNT(*)" + from, params, &rows);
  if (!st.ok()) return st;
  if (!rows->Next()) return rows->status().ok() ? Status::Error("no count") : rows->status();
  *count = rows->Integer(0);
  return Status::Ok();
}

// What one run selected, and the words that name it.
struct Selection {
  std::string type;
  std::string klass;
  std::string code;  // the company's exclusion code, trailing blanks cut
  std::vector<Value> Params(int n) const {
    std::vector<Value> p = {Value::TextValue(type), Value::TextValue(klass),
                            Value::TextValue(kActive), Value::TextValue(code)};
    p.resize(n);
    return p;
  }
};

// The note for a selection that is empty, naming the first condition that
// no employee met and what EMP holds instead.
Status EmptySelection(Engine& db, const Selection& s, std::string* note) {
  int64_t count = 0;
  std::string listed;
  Status st = CountOf(db, kOfType, s.Params(1), &count);
  if (!st.ok()) return st;
  if (count == 0) {
    st = ListCodes(db, "SELECT DISTINCT TIPO_NOM FROM EMP ORDER BY TIPO_NOM", {}, &listed, &count);
    *note = Format(Tr("no active employee of type %s; EMP holds types %s"), s.type, listed);
    return st;
  }
  st = CountOf(db, kOfClass, s.Params(2), &count);
  if (!st.ok()) return st;
  if (count == 0) {
    st = ListCodes(db, std::string("SELECT DISTINCT CLASE_NOM") + kOfType + " ORDER BY CLASE_NOM",
                   s.Params(1), &listed, &count);
    *note = Format(Tr("no active employee of type %s, class %s; EMP holds classes %s for type %s"),
                   s.type, s.klass, listed, s.type);
    return st;
  }
  // The states are quoted: an empty or blank one would not show.
  st = ListCodes(
      db, std::string("SELECT DISTINCT '''' || ESTADO || '''' AS S") + kOfClass + " ORDER BY S",
      s.Params(2), &listed, &count);
  *note = Format(Tr("no active employee of type %s, class %s; EMP holds states %s for type %s, "
                    "class %s"),
                 s.type, s.klass, listed, s.type, s.klass);
  return st;
}

// The note on the employees whose state is blank but not one blank, or ""
// when there are none.
Status BlankStates(Engine& db, const Selection& s, std::string* note) {
  std::string listed;
  int64_t count = 0;
  Status st = ListCodes(db, std::string("SELECT EMPLEADO") + kBlankState + " ORDER BY EMPLEADO",
                        s.Params(3), &listed, &count);
  if (!st.ok() || count == 0) return st;
  int64_t empty = 0;
  st = CountOf(db, std::string(kBlankState) + " AND ESTADO = ''", s.Params(3), &empty);
  if (!st.ok()) return st;
  // [one employee or more][empty, more than one blank, or some of each]
  static const char* const kNotes[2][3] = {
      {N_("%s employee of type %s, class %s was passed over: its state (ESTADO) is empty, not one "
          "blank (active): %s"),
       N_("%s employee of type %s, class %s was passed over: its state (ESTADO) is more than one "
          "blank, not one blank (active): %s"),
       N_("%s employee of type %s, class %s was passed over: its state (ESTADO) is empty or more "
          "than one blank, not one blank (active): %s")},
      {N_("%s employees of type %s, class %s were passed over: their state (ESTADO) is empty, not "
          "one blank (active): %s"),
       N_("%s employees of type %s, class %s were passed over: their state (ESTADO) is more than "
          "one blank, not one blank (active): %s"),
       N_("%s employees of type %s, class %s were passed over: their state (ESTADO) is empty or "
          "more than one blank, not one blank (active): %s")},
  };
  const int state = empty == count ? 0 : empty == 0 ? 1 : 2;
  *note =
      Format(Tr(kNotes[count == 1 ? 0 : 1][state]), std::to_string(count), s.type, s.klass, listed);
  return Status::Ok();
}

// The note for a selection whose every employee has the company's exclusion
// code, or "" when some employee has not.
Status AllExcluded(Engine& db, const Selection& s, int64_t selected, std::string* note) {
  if (s.code.empty()) return Status::Ok();
  int64_t excluded = 0;
  Status st =
      CountOf(db, std::string(kSelected) + " AND rtrim(COD_EXCL) = ?", s.Params(4), &excluded);
  if (!st.ok() || excluded < selected) return st;
  *note = Format(Tr("every active employee of type %s, class %s is excluded: each has "
                    "EMP.COD_EXCL %s, the exclusion code of VSY"),
                 s.type, s.klass, s.code);
  return Status::Ok();
}

// The notes, as they are made.
Status NotesOf(Engine& db, const Host& h, std::vector<std::string>* notes) {
  notes->clear();
  if (h.device.cancelled) return Status::Ok();
  Selection s;
  s.type = std::string(h.GLO.TIPO_NOM.View());
  s.klass = std::string(h.GLO.CLASE_NOM.View());
  s.code = std::string(h.VSY.COD_EXCL.Trimmed());
  if (h.GLO.NUMERO > 0) {
    // A novelty is written only for a selected employee whom the exclusion
    // code let through: the selection was neither empty nor all excluded,
    // and only the blank states are left to note.
    std::string blank;
    Status st = BlankStates(db, s, &blank);
    if (st.ok() && !blank.empty()) notes->push_back(std::move(blank));
    return st;
  }
  int64_t employees = 0;
  Status st = CountOf(db, " FROM EMP", {}, &employees);
  if (!st.ok() || employees == 0) return st;

  int64_t selected = 0;
  st = CountOf(db, kSelected, s.Params(3), &selected);
  if (!st.ok()) return st;

  std::string empty, blank, excluded;
  if (selected == 0) st = EmptySelection(db, s, &empty);
  if (st.ok()) st = BlankStates(db, s, &blank);
  if (st.ok() && selected > 0) st = AllExcluded(db, s, selected, &excluded);
  if (!st.ok()) return st;
  for (std::string* note : {&empty, &blank, &excluded}) {
    if (!note->empty()) notes->push_back(std::move(*note));
  }
  return Status::Ok();
}

}  // namespace

Status SelectionNotes(Engine& db, const Host& h, std::vector<std::string>* notes) {
  Status st = NotesOf(db, h, notes);
  // The notes name values of EMP: shown escaped wherever they go (standard
  // error, --json's warnings).
  for (std::string& note : *notes) note = ShownText(note, kShownWhole);
  return st;
}

void ExplainSelection(Engine& db, const Host& h) {
  std::vector<std::string> notes;
  if (!SelectionNotes(db, h, &notes).ok()) return;
  for (const std::string& note : notes) Complain(note);
}

}  // namespace tavlo::app
