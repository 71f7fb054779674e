#include "app/selection_notes.h"

#include <cstdint>

#include "app/commands.h"
#include "app/run_setup.h"
#include "app/tr.h"
#include "tavlo/records.h"
#include "tavlo/shown_text.h"

namespace tavlo::app {
namespace {

// The state of an active employee: one blank.
constexpr char kActive[] = " ";

// The employee statement of the run, as bound parameters: its texts compare
// exactly.
constexpr char kSelected[] = " FROM EMP WHERE TIPO_NOM = ? AND CLASE_NOM = ? AND ESTADO = ?";

Status CountOf(Engine& db, const std::string& from, const std::vector<Value>& params,
               int64_t* count) {
  *count = 0;
  std::unique_ptr<ResultSet> rows;
  Status st = db.Query("SELECT COUNT(*)" + from, params, &rows);
  if (!st.ok()) return st;
  if (Found row = rows->Next(); !row) {
    return row.status.ok() ? Status::Error("no count") : row.status;
  }
  *count = rows->Integer(0);
  return Status::Ok();
}

size_t EmpWidth(const char* column) {
  const FieldDesc* f = FindField(DescOf<EmpRecord>(), column);
  return f != nullptr ? TextWidth(*f) : 0;
}

// What one run selected, and the words that name it.
struct Selection {
  std::string type;
  std::string klass;
  std::string code;  // the company's exclusion code, trailing blanks cut

  // " FROM EMP WHERE" the payroll type, and the class too when asked, with
  // trailing blanks ignored as the procedure compares codes; the parameters
  // go into *p.
  std::string Of(bool with_class, std::vector<Value>* p) const {
    p->clear();
    std::string from =
        " FROM EMP WHERE " + BlankPaddedMatch("TIPO_NOM", type, EmpWidth("TIPO_NOM"), p);
    if (with_class) {
      from += " AND " + BlankPaddedMatch("CLASE_NOM", klass, EmpWidth("CLASE_NOM"), p);
    }
    return from;
  }
  // The parameters of kSelected, then the exclusion code.
  std::vector<Value> Selected(int n) const {
    std::vector<Value> p = {Value::TextValue(type), Value::TextValue(klass),
                            Value::TextValue(kActive), Value::TextValue(code)};
    p.resize(n);
    return p;
  }
};

// "%s employee(s) of type %s, class %s was passed over: ..." for `count`
// employees; `notes` holds the texts for one employee and for more.
std::string PassedOver(const char* const (&notes)[2], int64_t count, const Selection& s,
                       const std::string& listed) {
  return Format(Tr(notes[count == 1 ? 0 : 1]), std::to_string(count), s.type, s.klass, listed);
}

// The active employees of the run's type and class whose type or class
// holds trailing blanks: the employee statement compares them exactly and
// passes them over. The note on them, or "" when there are none; *count
// gets their number.
Status PaddedCodes(Engine& db, const Selection& s, std::string* note, int64_t* count) {
  std::vector<Value> p;
  std::string sql = "SELECT EMPLEADO" + s.Of(true, &p) +
                    " AND ESTADO = ? AND (TIPO_NOM <> ? OR CLASE_NOM <> ?) ORDER BY EMPLEADO";
  p.insert(p.end(),
           {Value::TextValue(kActive), Value::TextValue(s.type), Value::TextValue(s.klass)});
  std::string listed;
  Status st = ListCodes(db, sql, p, &listed, count);
  if (!st.ok() || *count == 0) return st;
  static const char* const kNotes[2] = {
      N_("%s employee of type %s, class %s was passed over: its payroll type (TIPO_NOM) or class "
         "(CLASE_NOM) has trailing blanks, and the run selects employees by the exact code: %s"),
      N_("%s employees of type %s, class %s were passed over: their payroll type (TIPO_NOM) or "
         "class (CLASE_NOM) has trailing blanks, and the run selects employees by the exact code: "
         "%s"),
  };
  *note = PassedOver(kNotes, *count, s, listed);
  return Status::Ok();
}

// The note for a selection that is empty, naming the first condition that
// no employee met and what EMP holds instead; none when employees of the
// type and class are passed over for the blanks of their codes alone
// (`padded` of them, noted on their own).
Status EmptySelection(Engine& db, const Selection& s, int64_t padded, std::string* note) {
  int64_t count = 0;
  std::string listed;
  std::vector<Value> p;
  const std::string of_type = s.Of(false, &p);
  Status st = CountOf(db, of_type, p, &count);
  if (!st.ok()) return st;
  if (count == 0) {
    st = ListCodes(db, "SELECT DISTINCT rtrim(TIPO_NOM) AS T FROM EMP ORDER BY T", {}, &listed,
                   &count);
    *note = Format(Tr("no active employee of type %s; EMP holds types %s"), s.type, listed);
    return st;
  }
  const std::vector<Value> type_params = p;
  const std::string of_class = s.Of(true, &p);
  st = CountOf(db, of_class, p, &count);
  if (!st.ok()) return st;
  if (count == 0) {
    st = ListCodes(db, "SELECT DISTINCT rtrim(CLASE_NOM) AS C" + of_type + " ORDER BY C",
                   type_params, &listed, &count);
    *note = Format(Tr("no active employee of type %s, class %s; EMP holds classes %s for type %s"),
                   s.type, s.klass, listed, s.type);
    return st;
  }
  if (padded > 0) return Status::Ok();
  // The states are quoted: an empty or blank one would not show.
  st = ListCodes(db, "SELECT DISTINCT '''' || ESTADO || '''' AS S" + of_class + " ORDER BY S", p,
                 &listed, &count);
  *note = Format(Tr("no active employee of type %s, class %s; EMP holds states %s for type %s, "
                    "class %s"),
                 s.type, s.klass, listed, s.type, s.klass);
  return st;
}

// The note on the employees whose state is blank but not one blank, or ""
// when there are none.
Status BlankStates(Engine& db, const Selection& s, std::string* note) {
  std::vector<Value> p;
  const std::string blank_state = s.Of(true, &p) + " AND ESTADO <> ? AND rtrim(ESTADO) = ''";
  p.push_back(Value::TextValue(kActive));
  std::string listed;
  int64_t count = 0;
  Status st =
      ListCodes(db, "SELECT EMPLEADO" + blank_state + " ORDER BY EMPLEADO", p, &listed, &count);
  if (!st.ok() || count == 0) return st;
  int64_t empty = 0;
  st = CountOf(db, blank_state + " AND ESTADO = ''", p, &empty);
  if (!st.ok()) return st;
  // [one employee or more][empty, more than one blank, or some of each]
  static const char* const kNotes[3][2] = {
      {N_("%s employee of type %s, class %s was passed over: its state (ESTADO) is empty, not one "
          "blank (active): %s"),
       N_("%s employees of type %s, class %s were passed over: their state (ESTADO) is empty, not "
          "one blank (active): %s")},
      {N_("%s employee of type %s, class %s was passed over: its state (ESTADO) is more than one "
          "blank, not one blank (active): %s"),
       N_("%s employees of type %s, class %s were passed over: their state (ESTADO) is more than "
          "one blank, not one blank (active): %s")},
      {N_("%s employee of type %s, class %s was passed over: its state (ESTADO) is empty or more "
          "than one blank, not one blank (active): %s"),
       N_("%s employees of type %s, class %s were passed over: their state (ESTADO) is empty or "
          "more than one blank, not one blank (active): %s")},
  };
  const int state = empty == count ? 0 : empty == 0 ? 1 : 2;
  *note = PassedOver(kNotes[state], count, s, listed);
  return Status::Ok();
}

// The note for a selection whose every employee has the company's exclusion
// code, or "" when some employee has not.
Status AllExcluded(Engine& db, const Selection& s, int64_t selected, std::string* note) {
  if (s.code.empty()) return Status::Ok();
  int64_t excluded = 0;
  Status st =
      CountOf(db, std::string(kSelected) + " AND rtrim(COD_EXCL) = ?", s.Selected(4), &excluded);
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
  s.type = std::string(h.GLO.TIPO_NOM.Trimmed());
  s.klass = std::string(h.GLO.CLASE_NOM.Trimmed());
  s.code = std::string(h.VSY.COD_EXCL.Trimmed());
  std::string empty, padded, blank, excluded;
  int64_t padded_count = 0;
  if (h.GLO.NUMERO > 0) {
    // A novelty is written only for a selected employee whom the exclusion
    // code let through: the selection was neither empty nor all excluded,
    // and only the codes that end in blanks and the blank states are left
    // to note.
    Status st = PaddedCodes(db, s, &padded, &padded_count);
    if (st.ok()) st = BlankStates(db, s, &blank);
    if (!st.ok()) return st;
  } else {
    int64_t employees = 0;
    Status st = CountOf(db, " FROM EMP", {}, &employees);
    if (!st.ok() || employees == 0) return st;

    int64_t selected = 0;
    st = CountOf(db, kSelected, s.Selected(3), &selected);
    if (st.ok()) st = PaddedCodes(db, s, &padded, &padded_count);
    if (st.ok() && selected == 0) st = EmptySelection(db, s, padded_count, &empty);
    if (st.ok()) st = BlankStates(db, s, &blank);
    if (st.ok() && selected > 0) st = AllExcluded(db, s, selected, &excluded);
    if (!st.ok()) return st;
  }
  for (std::string* note : {&empty, &padded, &blank, &excluded}) {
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
