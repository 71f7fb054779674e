// The shared globals GLO and the output settings SYF that the payroll
// application keeps for the procedure.
//
// Thread safety: each thread has its own instance (Host, host.h).
// Failure contract: plain data.
#ifndef TAVLO_GLOBALS_H_
#define TAVLO_GLOBALS_H_

#include "tavlo/types.h"

namespace tavlo {

// One entry of the concept table of a run. The concept code stands from the
// sixth character of the entry's text on.
struct TabCEntry {
  Fixed<5> PREFIJO;
  Fixed<4> CODIGO;
  Real VALOR = 0;
};

struct Glo {
  Text<41> EMPRESA;
  Text<21> USUARIO;
  Long FECHA = 0;  // day number
  Long HORA = 0;   // hundredths of a second since midnight
  Text<5> ANO;
  Text<3> MES;
  Text<3> PRD;
  Text<5> TIPO_NOM;
  Text<5> CLASE_NOM;
  Text<3> ENVIO;
  TableDate F_INICIAL;
  TableDate F_FINAL;
  TabCEntry TAB_C[10];
  Real W_SALA_ACT = 0;
  Real W_SALH_ACT = 0;
  Real W_SALH_ANT = 0;
  Real W_VLR_LIQ = 0;
  Long NUMERO = 0;
  Real VALORES = 0;
  Real HORAS = 0;
  Text<10040> FILTRADO;
  Byte GLOBALREQUEST = 0;
  Byte GLOBALRESPONSE = 0;
};

struct Syf {
  Fixed<9> DESTINO;
  Fixed<25> PROCESO;
  Fixed<60> TMPFILE;
  Fixed<30> SAVPRINTER;
  Text<31> GENPRINT;
  Short NCOPIAS = 0;
  Fixed<20> TYPEFACE;
  Long FONTSIZE = 0;
  Long FONTCOLOR = 0;
  Long FONTSTYLE = 0;
  Byte SLCFONT = 0;
  Byte LANDSCAPE = 0;
};

}  // namespace tavlo

#endif  // TAVLO_GLOBALS_H_
