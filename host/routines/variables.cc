#include <memory>
#include <optional>
#include <string>

#include "host/routines/variable_cache.h"
#include "tavlo/ascii.h"
#include "tavlo/calendar.h"
#include "tavlo/host.h"
#include "tavlo/routines.h"

namespace tavlo {
namespace {

// A value written as a date comes back as its day number.
std::string Presented(std::string_view value) {
  std::optional<Long> day = ParseIsoDate(TrimRight(value));
  if (day) return std::to_string(*day);
  return std::string(value);
}

std::string CurrentEmployee() { return std::string(ThisHost().EMP.EMPLEADO.Trimmed()); }

}  // namespace

void O_CARGARCVR(std::string_view what) {
  (void)what;
  Host& h = ThisHost();
  VariableCache& cache = VariableCacheOf(h);
  cache = VariableCache();
  if (h.engine() == nullptr) return;
  std::string code(h.GLO.TAB_C[0].CODIGO.Trimmed());
  std::unique_ptr<ResultSet> rows;
  Status s = h.engine()->Query("SELECT VARIABLE, EMPLEADO, VALOR FROM CVR WHERE CONCEPTO = ?",
                               {Value::TextValue(code)}, &rows);
  if (!s.ok()) return;
  while (rows->Next()) {
    ConceptVariable& v = cache.variables[AsciiUpper(rows->TextView(0))];
    std::string employee(TrimRight(rows->TextView(1)));
    if (employee.empty()) {
      v.has_general = true;
      v.general = rows->Text(2);
    } else {
      v.by_employee[employee] = rows->Text(2);
    }
  }
  if (!rows->status().ok()) {
    cache = VariableCache();
    return;
  }
  cache.concept_code = code;
  cache.attachment = h.attachment();
}

std::string VARCPTGEN(std::string_view name, std::string_view type1, std::string_view type2,
                      std::string_view concept_code, Byte flag) {
  (void)type1;
  (void)type2;
  (void)flag;
  Host& h = ThisHost();
  if (h.engine() == nullptr) return "";
  std::string code(TrimRight(concept_code));
  std::string employee = CurrentEmployee();

  VariableCache& cache = VariableCacheOf(h);
  if (cache.attachment == h.attachment() && cache.concept_code == code) {
    auto it = cache.variables.find(AsciiUpper(TrimRight(name)));
    if (it == cache.variables.end()) return "";
    const ConceptVariable& v = it->second;
    if (!employee.empty()) {
      auto own = v.by_employee.find(employee);
      if (own != v.by_employee.end()) return Presented(own->second);
    }
    return v.has_general ? Presented(v.general) : "";
  }

  std::unique_ptr<ResultSet> rows;
  Status s = h.engine()->Query(
      "SELECT EMPLEADO, VALOR FROM CVR WHERE CONCEPTO = ? AND UPPER(VARIABLE) = ? AND "
      "(EMPLEADO = '' OR EMPLEADO = ?)",
      {Value::TextValue(code), Value::TextValue(AsciiUpper(TrimRight(name))),
       Value::TextValue(employee)},
      &rows);
  if (!s.ok()) return "";
  std::optional<std::string> general;
  while (rows->Next()) {
    if (TrimRight(rows->TextView(0)).empty()) {
      general = rows->Text(1);
    } else if (!employee.empty()) {
      return Presented(rows->TextView(1));
    }
  }
  return general ? Presented(*general) : "";
}

}  // namespace tavlo
