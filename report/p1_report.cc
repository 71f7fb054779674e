/*
 * Builds the layout of the report: a page header with the column headings, the detail line and a
 * closing general total. Controls for changing values hold no text but a closure that reads a
 * field of the frame or its host when called, so one layout serves all lines while the fields
 * change between them. The frame and its host must therefore outlive the layout. One table of
 * columns places both the headings and the values under them.
 */
#include "report/p1_report.h"

#include <string>

namespace tavlo {
namespace {

// Height of a heading row, a detail line and the total. The area height of 8667 holds 46 of them
// (46 * 188 = 8648). The index heading in report/metafile.cc repeats this figure as text.
constexpr int kLine = 188;
constexpr ControlAlign kRight = ControlAlign::kRight;

// Detail columns: left edge and width, shared by the headings above them.
struct Column {
  int x;
  int width;
};
// Each column starts past the right edge of the one before: this one ends at 900 and the next
// starts at 950. The last ends at 12500 + 800 = 13300, inside the detail band's width of 13333.
constexpr Column kCarnet{0, 900};
constexpr Column kNombre{950, 2300};
constexpr Column kIngreso{3300, 800};
constexpr Column kSalario{4150, 950};
constexpr Column kDias{5150, 550};
constexpr Column kAusencia{5750, 650};
constexpr Column kPromedio{6450, 1050};
constexpr Column kValor{7550, 1050};
constexpr Column kSindical{8750, 550};
constexpr Column kCcosto{9350, 800};
constexpr Column kObservaciones{10200, 1900};
constexpr Column kTipo{12150, 300};
constexpr Column kHoras{12500, 800};

template <class Field>
ValueSource TextOf(const Field& field) {
  // The capture refers to the field itself, not to this function's parameter, so it stays valid
  // after the return for as long as the field lives.
  return [&field] { return ReportValue(std::string(field.View())); };
}

// A computed figure as its number, which the column's picture (the one it
// was shown with) formats to the text it showed; a blank one as its blanks.
template <size_t N>
ValueSource TextOf(const ShownFigure<N>& field) {
  // Chosen over the general TextOf() because its parameter type is more specialised. The blank
  // test runs on each call, so one line may show blanks and the next a number.
  return
      [&field] { return field.blank() ? ReportValue(field.Text()) : ReportValue(field.value()); };
}

// The hire date as its day number, which the column's date picture formats
// to the text it showed; a blank one as its blanks.
template <size_t N>
ValueSource TextOf(const ShownDate<N>& field) {
  return [&field] {
    return field.blank() ? ReportValue(field.Text())
                         : ReportValue(static_cast<Real>(field.value()));
  };
}

// Pass a variable that is already a Long: another type would be converted to a temporary, and the
// closure would refer to it after it is gone.
ValueSource NumberOf(const Long& value) {
  return [&value] { return ReportValue(static_cast<Real>(value)); };
}

ReportBand PageHeader(Frame& f) {
  Glo& g = f.h.GLO;
  // The band starts at 250 and is 1583 high, so it ends at 1833, where the area for the detail
  // lines begins.
  ReportBand b{344, 250, 13521, 1583, {}};
  auto& c = b.controls;
  c.push_back(StringControl(0, 0, 4400, 200, "s40", TextOf(g.EMPRESA)));
  c.push_back(
      TextControl(4500, 0, 4600, 240, "Liquidacion de Prima de Servicios", ControlAlign::kCenter));
  // c.back() is the title just added, so these two settings must come before the next push_back().
  c.back().font.size = 10;
  c.back().font.style = 700;
  c.push_back(StringControl(11000, 0, 900, 200, "t4.", NumberOf(g.HORA)));
  c.push_back(PageNumberControl(12150, 0, 1300, 200, "Pagina <<<#"));
  c.push_back(TextControl(0, 260, 2000, 200, "Sistema - Quenvalt"));
  c.push_back(TextControl(4500, 260, 800, 200, "Nómina :"));
  c.push_back(StringControl(5300, 260, 300, 200, "s2", TextOf(g.CLASE_NOM)));
  c.push_back(StringControl(5650, 260, 300, 200, "s2", TextOf(g.TIPO_NOM)));
  c.push_back(TextControl(6300, 260, 800, 200, "Periodo :"));
  c.push_back(StringControl(7100, 260, 250, 200, "N2", TextOf(g.MES)));
  c.push_back(StringControl(7400, 260, 450, 200, "N4", TextOf(g.ANO)));
  c.push_back(StringControl(7900, 260, 250, 200, "N2", TextOf(g.PRD)));
  c.push_back(TextControl(10300, 260, 650, 200, "Fecha :"));
  c.push_back(StringControl(11000, 260, 900, 200, "d6.", NumberOf(g.FECHA)));
  c.push_back(TextControl(0, 520, 1200, 200, "Ref - OPRSV"));
  c.push_back(StringControl(1250, 520, 1300, 200, "s12", TextOf(g.USUARIO)));
  c.push_back(TextControl(10300, 0, 650, 200, "Hora :"));

  // Column headings: two lines, the first over the columns that need two.
  constexpr int kFirst = 1150;
  // The second row starts at 1150 + 188 = 1338 and ends at 1526, inside the band's height of 1583.
  constexpr int kSecond = kFirst + kLine;
  auto heading = [&c](const Column& col, int y, const char* text, ControlAlign align) {
    c.push_back(TextControl(col.x, y, col.width, kLine, text, align));
  };
  constexpr ControlAlign kLeft = ControlAlign::kLeft;
  heading(kIngreso, kFirst, "Fecha", kLeft);
  heading(kSalario, kFirst, "Salario", kRight);
  heading(kDias, kFirst, "Dias", kRight);
  heading(kValor, kFirst, "Valor", kRight);
  heading(kCarnet, kSecond, "Carnet", kLeft);
  heading(kNombre, kSecond, "Apellidos Nombre", kLeft);
  heading(kIngreso, kSecond, "Ingreso", kLeft);
  heading(kSalario, kSecond, "Dia", kRight);
  heading(kDias, kSecond, "Prima", kRight);
  heading(kAusencia, kSecond, "Ausencia", kRight);
  heading(kPromedio, kSecond, "Promedio", kRight);
  heading(kValor, kSecond, "Prima", kRight);
  heading(kSindical, kSecond, "Sindical", kLeft);
  heading(kCcosto, kSecond, "Ccosto", kLeft);
  heading(kHoras, kSecond, "Hr.Sem", kRight);
  heading(kObservaciones, kSecond, "Observaciones", kLeft);
  heading(kTipo, kSecond, "T.C.", kLeft);
  return b;
}

ReportBand Detail(Frame& f) {
  Rpt& r = f.RPT;
  EmpRecord& emp = f.h.EMP;
  ReportBand b{0, 0, 13333, kLine, {}};
  auto& c = b.controls;
  auto column = [&c](const Column& col, const char* picture, ValueSource v,
                     ControlAlign align = ControlAlign::kLeft) {
    c.push_back(StringControl(col.x, 0, col.width, kLine, picture, std::move(v), align));
  };
  column(kCarnet, "s12", TextOf(emp.EMPLEADO));
  column(kNombre, "s30", TextOf(r.NOMBRE));
  column(kIngreso, "d6.", TextOf(r.FCH_ING));
  column(kSalario, "n10.2", TextOf(r.SLR_DIA), kRight);
  column(kDias, "n6", TextOf(r.DIA_PRM), kRight);
  column(kAusencia, "n6.2", TextOf(r.DIA_AUS), kRight);
  column(kPromedio, "n11", TextOf(r.PRM_SEM), kRight);
  column(kValor, "n11", TextOf(r.VLR_LEG), kRight);
  column(kSindical, "s5", TextOf(r.REL_SND));
  column(kCcosto, "s9", TextOf(r.CDG_CCO));
  column(kObservaciones, "s25", TextOf(r.OBS_ERR));
  column(kTipo, "s2", TextOf(emp.TP_CONTR));
  column(kHoras, "n8.2", TextOf(r.H_SEM), kRight);
  return b;
}

ReportBand Total() {
  ReportBand b{0, 0, 13333, kLine, {}};
  b.controls.push_back(TextControl(kAusencia.x, 0, 1500, kLine, "Total  General "));
  // Lines up the right edge with the value column: the box starts at 7550 + 1050 - 1500 = 7100 and
  // ends at 8600, as the column does. It is wider than the column, to suit the picture n15 against
  // the column's n11.
  b.controls.push_back(
      TotalControl(kValor.x + kValor.width - 1500, 0, 1500, kLine, "n15", kValueControl));
  return b;
}

}  // namespace

ReportLayout P1ReportLayout(Frame& f) {
  // The area and paper figures also stand in the index heading of report/metafile.cc, a literal
  // that does not follow a change made here.
  ReportLayout l;
  l.name = "P1$REPORT";
  l.area_x = 344;
  l.area_y = 1833;
  l.area_width = 13521;
  l.area_height = 8667;
  l.paper_type = 256;
  l.paper_width = 14000;
  l.paper_height = 11000;
  l.header = PageHeader(f);
  l.detail = Detail(f);
  l.total = Total();
  return l;
}

}  // namespace tavlo
