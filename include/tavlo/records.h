// The record buffers of the payroll tables, and the descriptions that map a
// buffer's fields to the columns of its table.
//
// A fetched row lands in the table's buffer column by name; an appended row is
// taken from it. Each thread has its own buffers (see host.h).
//
// The descriptions are the one list of the payroll tables: the schema of each
// engine (schema.h) is made from them, so a column holds at most its field's
// width in characters, and the command's options take their limits from them.
//
// Thread safety: the descriptions are immutable; a buffer belongs to one thread.
// Failure contract: none.
#ifndef TAVLO_RECORDS_H_
#define TAVLO_RECORDS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tavlo/types.h"

namespace tavlo {

struct EmpRecord {
  Text<21> EMPLEADO;
  Text<31> APELLIDO;
  Text<31> NOMBRE;
  Text<5> TIPO_NOM;
  Text<5> CLASE_NOM;
  Text<2> ESTADO;
  TableDate F_ANTIGUEDAD;
  TableDate F_ULT_SALAR;
  Text<3> REL_SINDICAL;
  Text<21> CCOSTO;
  Text<5> TP_CONTR;
  Text<21> COD_2;
  Text<21> COD_3;
  Text<5> SAL_A;
  Text<5> SAL_B;
  Text<5> FACTOR;
  Text<5> COD_EXCL;
};

struct HslRecord {
  Text<21> EMPLEADO;
  TableDate F_AUMENTO;
  Real SALARIO = 0;
};

struct EmrRecord {
  Text<21> EMPLEADO;
  TableDate F_ANTIGUEDAD;
  TableDate F_RETIRO;
};

struct TnmRecord {
  Text<5> TIPO_NOM;
  Text<31> NOMBRE;
  Real HRS_DIA = 0;
  Real DIAS_P = 0;
};

struct CptRecord {
  Text<5> CODIGO;
  Text<31> NOMBRE;
  Real VALOR = 0;
};

struct CprRecord {
  Text<3> CODIGO;
  Text<5> TIPO_NOM;
  Text<5> ANO;
  Text<3> MES;
  Text<3> PRD;
  TableDate F_INICIAL;
  TableDate F_FINAL;
};

struct CtbRecord {
  Text<5> CTBLLAVE;
  Text<31> NOMBRE;
  Text<2> FIJO;
};

struct VsyRecord {
  Text<41> EMPRESA;
  Text<5> COD_EXCL;
};

// The novelty record keeps the payroll's fields in the payroll's order, with
// the unnamed bytes between them that the payroll's layout has; its texts
// have the room of any text of their width (types.h), so that a code of 20
// characters with accents fits as it does in EMP.
#pragma pack(push, 1)
struct NvnRecord {
  char unnamed1[4];
  Text<5> TIPO_NOM;
  Text<5> CLASE_NOM;
  Real SECUENCIA;
  Text<3> ENVIO;
  Text<5> ANO;
  Text<3> MES;
  Text<3> PRD;
  Text<21> EMPLEADO;
  Text<5> CONCEPTO;
  char unnamed2[8];
  Real HORAS;
  Real VALOR;
  TableDate FECHA;
  Text<21> COD_1;
  char unnamed3[45];
  Text<21> COD_2;
  Text<3> COD_PRD;
  char unnamed4[42];
  TableDate F_GRABACION;
  char unnamed5[1044];
  Text<21> COD_3;
  char unnamed6[9];
};
#pragma pack(pop)

struct RruRecord {
  int64_t ID = 0;  // assigned by the engine on append
  Fixed<1500> LINEA;
};

struct CvrRecord {
  Text<5> CONCEPTO;
  Text<21> VARIABLE;
  Text<21> EMPLEADO;
  Text<61> VALOR;
};

struct AcuRecord {
  Text<21> EMPLEADO;
  Text<5> CONCEPTO;
  TableDate FECHA;
  Real VALOR = 0;
  Real HORAS = 0;
};

struct AgrRecord {
  Text<5> AGRUPACION;
  Text<5> CONCEPTO;
};

struct FacRecord {
  Text<5> CODIGO;
  Real FACTOR = 0;
};

enum class FieldKind : uint8_t { kFixed, kText, kReal, kLong, kInt64, kDate };

struct FieldDesc {
  const char* column;  // SQL column name, upper case
  FieldKind kind;
  uint32_t offset;  // byte offset in the record buffer
  uint32_t size;    // bytes in the buffer (a text's: see TextWidth)
  bool key;         // part of the table's key
  bool assigned;    // assigned by the engine: never appended
  // What the column holds when an insert leaves it out, as SQL: "NULL" for a
  // date that may be the zero date; nullptr when every insert must give it.
  const char* fallback;
};

struct TableDesc {
  const char* name;  // SQL table name, upper case
  const FieldDesc* fields;
  size_t field_count;
  size_t record_size;
  // The columns of a unique index that stands for the key, in the index's
  // order ("A, B"); nullptr when the key fields are the primary key.
  const char* unique;
  // Whether an index holds every column, in order, so that rows are read
  // from it alone.
  bool covering_index;
  // The columns of an index that gives the rows in the order a run reads
  // them ("A, B"), so that they need no sort; nullptr when none is made.
  const char* order_index = nullptr;
};

// The description of each record type's table.
template <class Record>
const TableDesc& DescOf();

template <>
const TableDesc& DescOf<EmpRecord>();
template <>
const TableDesc& DescOf<HslRecord>();
template <>
const TableDesc& DescOf<EmrRecord>();
template <>
const TableDesc& DescOf<TnmRecord>();
template <>
const TableDesc& DescOf<CptRecord>();
template <>
const TableDesc& DescOf<CprRecord>();
template <>
const TableDesc& DescOf<CtbRecord>();
template <>
const TableDesc& DescOf<VsyRecord>();
template <>
const TableDesc& DescOf<NvnRecord>();
template <>
const TableDesc& DescOf<RruRecord>();
template <>
const TableDesc& DescOf<CvrRecord>();
template <>
const TableDesc& DescOf<AcuRecord>();
template <>
const TableDesc& DescOf<AgrRecord>();
template <>
const TableDesc& DescOf<FacRecord>();

// Every table of the schema, in creation order.
const TableDesc* const* AllTables(size_t* count);

// The field of `column` (upper case) in `desc`, or nullptr.
const FieldDesc* FindField(const TableDesc& desc, std::string_view column);

// The most characters the column of a text field holds; 0 for other kinds.
size_t TextWidth(const FieldDesc& field);

// Blank every text field, zero every number and date (the table layer's clear).
// A fixed text becomes all blanks, a zero-terminated text the empty text; the
// bytes that belong to no field become zero.
void ClearRecord(const TableDesc& desc, void* record);

}  // namespace tavlo

#endif  // TAVLO_RECORDS_H_
