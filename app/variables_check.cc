/*
 * Compares the rows of CVR for one concept with a fixed table of variables and words a message for
 * each one missing or of the wrong kind. CheckVariables() first gathers all the values by
 * variable, then walks the table, so the messages follow the table's order and not that of the
 * rows. IsOfKind() judges each value, and the messages are put together from translated pieces.
 */
#include "app/variables_check.h"

#include <map>
#include <memory>
#include <optional>

#include "app/tr.h"
#include "tavlo/ascii.h"
#include "tavlo/calendar.h"
#include "tavlo/types.h"

namespace tavlo::app {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Blanks around it, an optional sign, digits with an optional point: the
// text that the procedure takes as a number.
bool IsDecimal(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  s = TrimRight(s);
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
  bool digits = false;
  bool point = false;
  for (char c : s) {
    // The point is accepted once and anything else ends the check: "15.5" passes, "1e3" stops at
    // the "e", and a blank between digits fails too.
    if (IsDigit(c)) {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // At least one digit is required, so an empty text, a lone sign or "." is not a number, while
  // "5." and ".5" are.
  return digits;
}

const char* KindWords(VariableKind kind) {
  return kind == VariableKind::kDate ? Tr("a date YYYY-MM-DD") : Tr("a whole number");
}

// The values of one variable: its general row and the employees' own.
struct Values {
  // Unset means that there is no general row; a row with an empty value is set to "" and is
  // reported as a wrong value, not as missing.
  std::optional<std::string> general;
  // Being ordered by key, the map gives the employees' messages in code order.
  std::map<std::string, std::string> by_employee;
};

}  // namespace

const std::vector<VariableCheck>& VariableChecks() {
  // The table is built once, so it keeps the English texts marked by N_; Tr() translates them when
  // a message is made.
  static const std::vector<VariableCheck> checks = {
      {"F_IniSem", VariableKind::kDate, N_("the first day of the semester")},
      {"F_FinalSem", VariableKind::kDate, N_("the last day of the semester")},
      {"PrdPry", VariableKind::kWholeNumber, N_("the payroll periods that the projection samples")},
      {"Dias_Cambio", VariableKind::kWholeNumber,
       N_("the days after a salary change paid at the new salary")},
      {"F_InicialPr", VariableKind::kDate, N_("the first day of the projection")},
      {"F_FinalPr", VariableKind::kDate, N_("the last day of the projection")},
      {"F_IniAcu", VariableKind::kDate, N_("the first day of the pay averaged")},
      {"Dias_Sem", VariableKind::kWholeNumber, N_("the days of a full semester")},
      {"Dias_Pag", VariableKind::kWholeNumber, N_("the bonus days that a full semester earns")},
      {"Dias_Minimos", VariableKind::kWholeNumber,
       N_("the days that an employee must pass to earn a bonus")},
  };
  return checks;
}

bool IsOfKind(std::string_view value, VariableKind kind) {
  if (kind == VariableKind::kDate) return ParseIsoDate(TrimRight(value)).has_value();
  return IsDecimal(value);
}

Status CheckVariables(Engine& db, std::string_view concept_code,
                      std::vector<std::string>* problems) {
  problems->clear();
  std::map<std::string, Values> values;
  // Gives every checked variable an entry before the rows are read. A row whose name finds no
  // entry is then skipped, and a variable without rows still has an empty entry to report on.
  for (const VariableCheck& c : VariableChecks()) values[AsciiUpper(c.name)];
  std::unique_ptr<ResultSet> rows;
  Status st = db.Query("SELECT VARIABLE, EMPLEADO, VALOR FROM CVR WHERE CONCEPTO = ?",
                       {Value::TextValue(std::string(TrimRight(concept_code)))}, &rows);
  if (!st.ok()) return st;
  while (rows->Next()) {
    auto it = values.find(AsciiUpper(TrimRight(rows->TextView(0))));
    if (it == values.end()) continue;
    std::string employee(TrimRight(rows->TextView(1)));
    // A null value is taken as "", which fits neither kind, so it is reported like any other wrong
    // value.
    std::string value = rows->IsNull(2) ? "" : rows->Text(2);
    if (employee.empty()) {
      it->second.general = std::move(value);
    } else {
      it->second.by_employee[employee] = std::move(value);
    }
  }
  if (!rows->status().ok()) return rows->status();

  const std::string code(TrimRight(concept_code));
  for (const VariableCheck& c : VariableChecks()) {
    const Values& v = values[AsciiUpper(c.name)];
    // Only the general row counts here: the variable is reported missing even when some employees
    // have rows of their own, and those are still checked below.
    if (!v.general) {
      problems->push_back(Format(Tr("concept %s: variable %s is missing (%s, %s)"), code, c.name,
                                 Tr(c.meaning), KindWords(c.kind)));
    } else if (!IsOfKind(*v.general, c.kind)) {
      problems->push_back(Format(Tr("concept %s: variable %s is \"%s\", not %s"), code, c.name,
                                 *v.general, KindWords(c.kind)));
    }
    for (const auto& [employee, value] : v.by_employee) {
      if (IsOfKind(value, c.kind)) continue;
      problems->push_back(Format(Tr("concept %s: variable %s of employee %s is \"%s\", not %s"),
                                 code, c.name, employee, value, KindWords(c.kind)));
    }
  }
  // Ok says only that CVR was read; the caller must look at *problems to know whether the
  // variables fit.
  return Status::Ok();
}

}  // namespace tavlo::app
