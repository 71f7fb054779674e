/*
 * Fills the frame's TBC and trace switch from concept variables, looked up by VARCPTGEN under the
 * run's concept code, so GLO must hold that code before a load. Each value arrives as text.
 * Grouping codes go into their fixed fields as they come, while numbers pass through
 * WholeNumberOf, which answers an unreadable text with 0 instead of an error.
 */
#include "frame/parameters.h"

#include <cmath>
#include <limits>

#include "tavlo/routines.h"

namespace tavlo {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal text (blanks around it, an optional sign, digits with an optional
// point) as a whole number, its fraction cut; 0 for any other text.
Long WholeNumberOf(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  s = TrimRight(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  Real whole = 0;
  bool digits = false;
  bool point = false;
  for (char c : s) {
    if (IsDigit(c)) {
      digits = true;
      if (!point) whole = whole * 10 + (c - '0');
    } else if (c == '.' && !point) {
      point = true;
    } else {
      // One foreign character voids the whole text: "1e3" gives 0, not 1, and so does a blank
      // after the sign.
      return 0;
    }
  }
  if (!digits) return 0;
  // The digits add up in a Real, so a long text does not overflow on the way; the cap keeps the
  // cast within Long.
  whole = std::min(whole, static_cast<Real>(std::numeric_limits<Long>::max()));
  return static_cast<Long>(negative ? -whole : whole);
}

template <size_t N>
void LoadGrouping(Frame& f, Fixed<N>& field, std::string_view name) {
  field.Set(VariableText(f, name, "Ag"));
}

}  // namespace

// The employee current on the host matters too: a value of the employee's own wins over the
// general one, so position EMP before asking.
std::string VariableText(const Frame& f, std::string_view name, std::string_view type) {
  return VARCPTGEN(name, type, type, ConceptCode(f), 0);
}

Long VariableLong(const Frame& f, std::string_view name) {
  return WholeNumberOf(VariableText(f, name, "No"));
}

void LoadParameters(Frame& f) {
  Tbc& t = f.TBC;
  LoadGrouping(f, t.AGRUP_CPT_BA, "Agrup_Cpt_BA");
  LoadGrouping(f, t.AGRUP_CPT_BH, "Agrup_Cpt_BH");
  LoadGrouping(f, t.AGRUP_CPT_AU, "Agrup_Cpt_AU");
  LoadGrouping(f, t.AGRUP_CPT_AC, "Agrup_Cpt_AC");
  LoadGrouping(f, t.AGRUP_CPT_PR, "Agrup_Cpt_PR");
  t.F_INISEM = VariableLong(f, "F_IniSem");
  t.F_FINALSEM = VariableLong(f, "F_FinalSem");
  t.PRDPRY = VariableLong(f, "PrdPry");
  t.DIAS_CAMBIO = VariableLong(f, "Dias_Cambio");
  t.F_INICIALPR = VariableLong(f, "F_InicialPr");
  t.F_FINALPR = VariableLong(f, "F_FinalPr");
  t.F_INIACU = VariableLong(f, "F_IniAcu");
  t.DIAS_SEM = VariableLong(f, "Dias_Sem");
  bool debug = VariableLong(f, "DEBUG") != 0;
  // A setting given on the host replaces DEBUG in both directions, so it can also switch the trace
  // off.
  if (f.h.trace.given) debug = f.h.trace.all;
  f.trace = debug ? 1 : 0;
}

}  // namespace tavlo
