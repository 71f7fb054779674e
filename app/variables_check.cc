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
// text that the procedure takes as a number. Its whole part, the fraction
// cut, into *whole (as large as a double holds).
bool ReadDecimal(std::string_view s, double* whole) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  s = TrimRight(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  bool digits = false;
  bool point = false;
  *whole = 0;
  for (char c : s) {
    if (IsDigit(c)) {
      digits = true;
      if (!point) *whole = *whole * 10 + (c - '0');
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (negative) *whole = -*whole;
  return digits;
}

// A value that says nothing: the procedure reads it as 0, or as no date.
bool IsBlank(std::string_view value) {
  return value.find_first_not_of(' ') == std::string_view::npos;
}

const char* KindWords(VariableKind kind) {
  switch (kind) {
    case VariableKind::kDate:
      return Tr("a date YYYY-MM-DD");
    case VariableKind::kPositiveNumber:
      return Tr("a whole number above 0");
    case VariableKind::kWholeNumber:
      break;
  }
  return Tr("a whole number");
}

// Whether a value that is given fits its variable: of its kind, or, for a
// variable that may be left out, read as the 0 or the no date of leaving it
// out.
bool Fits(const VariableCheck& c, std::string_view value) {
  if (IsOfKind(value, c.kind)) return true;
  if (c.required) return false;
  double whole;
  return IsBlank(value) ||
         (c.kind == VariableKind::kDate && ReadDecimal(value, &whole) && whole == 0);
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
  using enum VariableKind;
  static const std::vector<VariableCheck> checks = {
      {"F_IniSem", kDate, N_("the first day of the semester"), true, false},
      {"F_FinalSem", kDate, N_("the last day of the semester"), true, false},
      {"PrdPry", kWholeNumber, N_("the payroll periods that the projection samples"), false, false},
      {"Dias_Cambio", kWholeNumber, N_("the days after a salary change paid at the new salary"),
       false, false},
      {"F_InicialPr", kDate, N_("the first day of the projection"), true, false},
      {"F_FinalPr", kDate, N_("the last day of the projection"), false, false},
      {"F_IniAcu", kDate, N_("the first day of the pay averaged"), true, false},
      {"Dias_Sem", kPositiveNumber, N_("the days of a full semester"), true, false},
      {"Dias_Pag", kPositiveNumber, N_("the bonus days that a full semester earns"), true, true},
      {"Dias_Minimos", kWholeNumber, N_("the days that an employee must pass to earn a bonus"),
       false, true},
  };
  return checks;
}

bool IsOfKind(std::string_view value, VariableKind kind) {
  double whole = 0;
  switch (kind) {
    case VariableKind::kDate: {
      if (ParseIsoDate(TrimRight(value)).has_value()) return true;
      static const double last = static_cast<double>(DayNumber(9999, 12, 31));
      return ReadDecimal(value, &whole) && whole >= 1 && whole <= last;
    }
    case VariableKind::kPositiveNumber:
      return ReadDecimal(value, &whole) && whole >= 1;
    case VariableKind::kWholeNumber:
      break;
  }
  return ReadDecimal(value, &whole);
}

Status CheckVariables(Engine& db, std::string_view concept_code,
                      std::vector<std::string>* problems) {
  problems->clear();
  std::map<std::string, Values> values;
  for (const VariableCheck& c : VariableChecks()) values[AsciiUpper(c.name)];
  std::unique_ptr<ResultSet> rows;
  Status st = db.Query("SELECT VARIABLE, EMPLEADO, VALOR FROM CVR WHERE CONCEPTO = ?",
                       {Value::TextValue(std::string(TrimRight(concept_code)))}, &rows);
  if (!st.ok()) return st;
  Found row;
  while ((row = rows->Next())) {
    auto it = values.find(AsciiUpper(TrimRight(rows->TextView(0))));
    if (it == values.end()) continue;
    std::string employee(TrimRight(rows->TextView(1)));
    std::string value = rows->IsNull(2) ? "" : rows->Text(2);
    if (employee.empty()) {
      it->second.general = std::move(value);
    } else {
      it->second.by_employee[employee] = std::move(value);
    }
  }
  if (!row.status.ok()) return row.status;

  const std::string code(TrimRight(concept_code));
  for (const VariableCheck& c : VariableChecks()) {
    const Values& v = values[AsciiUpper(c.name)];
    if (!v.general) {
      if (c.required) {
        problems->push_back(Format(Tr("concept %s: variable %s is missing (%s, %s)"), code, c.name,
                                   Tr(c.meaning), KindWords(c.kind)));
      }
    } else if (!Fits(c, *v.general)) {
      problems->push_back(Format(Tr("concept %s: variable %s is \"%s\", not %s"), code, c.name,
                                 *v.general, KindWords(c.kind)));
    }
    // The rows of the employees are read only by a variable read for each
    // employee; where one is, it is what that employee gets.
    if (!c.per_employee) continue;
    for (const auto& [employee, value] : v.by_employee) {
      if (Fits(c, value)) continue;
      problems->push_back(Format(Tr("concept %s: variable %s of employee %s is \"%s\", not %s"),
                                 code, c.name, employee, value, KindWords(c.kind)));
    }
  }
  return Status::Ok();
}

}  // namespace tavlo::app
