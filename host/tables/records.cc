/*
 * Describes the payroll tables as constant data: each record struct has an array of FieldDesc
 * entries, and Describe wraps that array in a TableDesc with the table's name, record size and
 * index settings. Kinds, offsets and sizes come from the struct members at compile time, so a
 * descriptor follows its struct. DescOf leads from a record type to its descriptor, AllTables
 * lists the descriptors, and FindField searches one of them. ClearRecord and TextWidth need only a
 * descriptor, not the record's C++ type. The descriptors are constants of static lifetime, so
 * pointers to them stay valid for the whole run.
 */
#include "tavlo/records.h"

#include <cstring>

namespace tavlo {
namespace {

// Has no general definition, so a record member of a type without a specialization below fails to
// compile instead of getting a wrong kind.
template <class T>
struct KindOf;
template <size_t N>
struct KindOf<Text<N>> {
  static constexpr FieldKind kKind = FieldKind::kText;
};
template <size_t N>
struct KindOf<Fixed<N>> {
  static constexpr FieldKind kKind = FieldKind::kFixed;
};
template <>
struct KindOf<Real> {
  static constexpr FieldKind kKind = FieldKind::kReal;
};
// Long and int64_t have a specialization each, which compiles only while they are different types.
template <>
struct KindOf<Long> {
  static constexpr FieldKind kKind = FieldKind::kLong;
};
template <>
struct KindOf<int64_t> {
  static constexpr FieldKind kKind = FieldKind::kInt64;
};
template <>
struct KindOf<TableDate> {
  static constexpr FieldKind kKind = FieldKind::kDate;
};

// What a column of each kind holds when an insert leaves it out.
template <class T>
constexpr const char* kFallback = "0";
// The fallbacks are SQL literals held as C strings: '' is the empty SQL text, whereas a null
// pointer in a FieldDesc means that the column has no fallback.
template <size_t N>
constexpr const char* kFallback<Text<N>> = "''";
template <size_t N>
constexpr const char* kFallback<Fixed<N>> = "''";
// Agrees with RowMapping::FieldValue, which sends a zero date as NULL, so a date left out and a
// blank date are stored alike.
template <>
constexpr const char* kFallback<TableDate> = "NULL";

// #M turns the member's spelling into the column name, so renaming a struct member also renames
// its column. The values fill FieldDesc by position and must follow the order of its members.
#define TAVLO_FIELD(R, M, KEY, ASSIGNED, FALLBACK)                                 \
  FieldDesc {                                                                      \
#M, KindOf < decltype(R::M)> ::kKind, static_cast < uint32_t>(offsetof(R, M)), \
        static_cast < uint32_t>(sizeof(R::M)), KEY, ASSIGNED, FALLBACK             \
  }
// A key column that every insert gives.
#define KEY(R, M) TAVLO_FIELD(R, M, true, false, nullptr)
// A key column that an insert may leave out.
#define KEY_OR_BLANK(R, M) TAVLO_FIELD(R, M, true, false, kFallback<decltype(R::M)>)
// A column that an insert may leave out: blank, zero or no date.
#define COL(R, M) TAVLO_FIELD(R, M, false, false, kFallback<decltype(R::M)>)
// The same with another fallback.
#define COL_OR(R, M, FALLBACK) TAVLO_FIELD(R, M, false, false, FALLBACK)
// A column outside the key that every insert gives.
#define GIVEN(R, M) TAVLO_FIELD(R, M, false, false, nullptr)

// ESTADO falls back to one blank, not to the empty text. For a zero-terminated field that is also
// the form in which StoredText writes a value made only of blanks.
constexpr FieldDesc kEmp[] = {
    KEY(EmpRecord, EMPLEADO),     COL(EmpRecord, APELLIDO),    COL(EmpRecord, NOMBRE),
    COL(EmpRecord, TIPO_NOM),     COL(EmpRecord, CLASE_NOM),   COL_OR(EmpRecord, ESTADO, "' '"),
    COL(EmpRecord, F_ANTIGUEDAD), COL(EmpRecord, F_ULT_SALAR), COL(EmpRecord, REL_SINDICAL),
    COL(EmpRecord, CCOSTO),       COL(EmpRecord, TP_CONTR),    COL(EmpRecord, COD_2),
    COL(EmpRecord, COD_3),        COL(EmpRecord, SAL_A),       COL(EmpRecord, SAL_B),
    COL(EmpRecord, FACTOR),       COL(EmpRecord, COD_EXCL),
};
constexpr FieldDesc kHsl[] = {
    KEY(HslRecord, EMPLEADO),
    KEY(HslRecord, F_AUMENTO),
    COL(HslRecord, SALARIO),
};
constexpr FieldDesc kEmr[] = {
    KEY(EmrRecord, EMPLEADO),
    KEY(EmrRecord, F_ANTIGUEDAD),
    COL(EmrRecord, F_RETIRO),
};
constexpr FieldDesc kTnm[] = {
    KEY(TnmRecord, TIPO_NOM),
    COL(TnmRecord, NOMBRE),
    COL(TnmRecord, HRS_DIA),
    COL(TnmRecord, DIAS_P),
};
constexpr FieldDesc kCpt[] = {
    KEY(CptRecord, CODIGO),
    COL(CptRecord, NOMBRE),
    COL(CptRecord, VALOR),
};
constexpr FieldDesc kCpr[] = {
    KEY(CprRecord, CODIGO), COL(CprRecord, TIPO_NOM),  COL(CprRecord, ANO),     COL(CprRecord, MES),
    COL(CprRecord, PRD),    COL(CprRecord, F_INICIAL), COL(CprRecord, F_FINAL),
};
constexpr FieldDesc kCtb[] = {
    KEY(CtbRecord, CTBLLAVE),
    COL(CtbRecord, NOMBRE),
    COL(CtbRecord, FIJO),
};
// No column is marked as key, so an UnfitNote about this table gives the column and its value but
// no row key.
constexpr FieldDesc kVsy[] = {
    COL(VsyRecord, EMPRESA),
    COL(VsyRecord, COD_EXCL),
};
// The key of a novelty is the run it belongs to and its sequence number.
constexpr FieldDesc kNvn[] = {
    KEY_OR_BLANK(NvnRecord, TIPO_NOM),
    KEY_OR_BLANK(NvnRecord, CLASE_NOM),
    KEY_OR_BLANK(NvnRecord, SECUENCIA),
    KEY_OR_BLANK(NvnRecord, ENVIO),
    KEY_OR_BLANK(NvnRecord, ANO),
    KEY_OR_BLANK(NvnRecord, MES),
    KEY_OR_BLANK(NvnRecord, PRD),
    COL(NvnRecord, EMPLEADO),
    KEY_OR_BLANK(NvnRecord, CONCEPTO),
    COL(NvnRecord, HORAS),
    COL(NvnRecord, VALOR),
    COL(NvnRecord, FECHA),
    COL(NvnRecord, COD_1),
    COL(NvnRecord, COD_2),
    COL(NvnRecord, COD_PRD),
    COL(NvnRecord, F_GRABACION),
    COL(NvnRecord, COD_3),
};
// ID is a key that the engine assigns: InsertedColumns and RowValues both pass over it, and an
// append writes LINEA alone.
constexpr FieldDesc kRru[] = {
    TAVLO_FIELD(RruRecord, ID, true, true, nullptr),
    COL(RruRecord, LINEA),
};
constexpr FieldDesc kCvr[] = {
    KEY(CvrRecord, CONCEPTO),
    KEY(CvrRecord, VARIABLE),
    KEY_OR_BLANK(CvrRecord, EMPLEADO),  // blank: the concept's general value
    COL(CvrRecord, VALOR),
};
// EMPLEADO and CONCEPTO are outside the key yet have no fallback, so an insert has to supply both.
constexpr FieldDesc kAcu[] = {
    GIVEN(AcuRecord, EMPLEADO), GIVEN(AcuRecord, CONCEPTO), COL(AcuRecord, FECHA),
    COL(AcuRecord, VALOR),      COL(AcuRecord, HORAS),
};
constexpr FieldDesc kAgr[] = {
    KEY(AgrRecord, AGRUPACION),
    KEY(AgrRecord, CONCEPTO),
};
// A FACTOR left out becomes 1 instead of taking the fallback of its type.
constexpr FieldDesc kFac[] = {
    KEY(FacRecord, CODIGO),
    COL_OR(FacRecord, FACTOR, "1"),
};

#undef KEY
#undef KEY_OR_BLANK
#undef COL
#undef COL_OR
#undef GIVEN
#undef TAVLO_FIELD

// N is deduced from the array, so field_count cannot drift from the list. R cannot be deduced and
// must be the struct that the fields were built from: a different one would compile but give a
// wrong record_size. The descriptor keeps a pointer to the array, which therefore needs static
// lifetime.
template <class R, size_t N>
constexpr TableDesc Describe(const char* name, const FieldDesc (&fields)[N],
                             const char* unique = nullptr, bool covering_index = false,
                             const char* order_index = nullptr) {
  return TableDesc{name, fields, N, sizeof(R), unique, covering_index, order_index};
}

// A run reads the active employees of one payroll type and class by surname.
constexpr TableDesc kEmpDesc = Describe<EmpRecord>(
    "EMP", kEmp, nullptr, false, "TIPO_NOM, CLASE_NOM, ESTADO, APELLIDO, EMPLEADO");
// A run reads a block's salary histories, and the current salary, from the
// index alone.
constexpr TableDesc kHslDesc = Describe<HslRecord>("HSL", kHsl, nullptr, true);
constexpr TableDesc kEmrDesc = Describe<EmrRecord>("EMR", kEmr);
constexpr TableDesc kTnmDesc = Describe<TnmRecord>("TNM", kTnm);
constexpr TableDesc kCptDesc = Describe<CptRecord>("CPT", kCpt);
constexpr TableDesc kCprDesc = Describe<CprRecord>("CPR", kCpr);
constexpr TableDesc kCtbDesc = Describe<CtbRecord>("CTB", kCtb);
constexpr TableDesc kVsyDesc = Describe<VsyRecord>("VSY", kVsy);
// The unique list holds the same eight columns that kNvn marks as key, in another order that
// starts with CONCEPTO. It is plain text that the compiler does not compare with the fields, so a
// change of key has to be made in both places.
constexpr TableDesc kNvnDesc = Describe<NvnRecord>(
    "NVN", kNvn, "CONCEPTO, TIPO_NOM, CLASE_NOM, ANO, MES, PRD, ENVIO, SECUENCIA");
constexpr TableDesc kRruDesc = Describe<RruRecord>("RRU", kRru);
constexpr TableDesc kCvrDesc = Describe<CvrRecord>("CVR", kCvr);
constexpr TableDesc kAcuDesc = Describe<AcuRecord>("ACU", kAcu, nullptr, true);
constexpr TableDesc kAgrDesc = Describe<AgrRecord>("AGR", kAgr);
constexpr TableDesc kFacDesc = Describe<FacRecord>("FAC", kFac);

// A new table needs an entry here besides its descriptor and its DescOf specialization; without
// it, callers of AllTables do not see the table.
constexpr const TableDesc* kAll[] = {
    &kEmpDesc, &kHslDesc, &kEmrDesc, &kTnmDesc, &kCptDesc, &kCprDesc, &kCtbDesc,
    &kVsyDesc, &kNvnDesc, &kRruDesc, &kCvrDesc, &kAcuDesc, &kAgrDesc, &kFacDesc,
};

}  // namespace

template <>
const TableDesc& DescOf<EmpRecord>() {
  return kEmpDesc;
}
template <>
const TableDesc& DescOf<HslRecord>() {
  return kHslDesc;
}
template <>
const TableDesc& DescOf<EmrRecord>() {
  return kEmrDesc;
}
template <>
const TableDesc& DescOf<TnmRecord>() {
  return kTnmDesc;
}
template <>
const TableDesc& DescOf<CptRecord>() {
  return kCptDesc;
}
template <>
const TableDesc& DescOf<CprRecord>() {
  return kCprDesc;
}
template <>
const TableDesc& DescOf<CtbRecord>() {
  return kCtbDesc;
}
template <>
const TableDesc& DescOf<VsyRecord>() {
  return kVsyDesc;
}
template <>
const TableDesc& DescOf<NvnRecord>() {
  return kNvnDesc;
}
template <>
const TableDesc& DescOf<RruRecord>() {
  return kRruDesc;
}
template <>
const TableDesc& DescOf<CvrRecord>() {
  return kCvrDesc;
}
template <>
const TableDesc& DescOf<AcuRecord>() {
  return kAcuDesc;
}
template <>
const TableDesc& DescOf<AgrRecord>() {
  return kAgrDesc;
}
template <>
const TableDesc& DescOf<FacRecord>() {
  return kFacDesc;
}

// Writes the number of descriptors through `count`, which must not be null. The array is static
// and not the caller's to free.
const TableDesc* const* AllTables(size_t* count) {
  *count = sizeof(kAll) / sizeof(kAll[0]);
  return kAll;
}

// Compares names byte for byte, so case matters here, unlike in SameName. Returns null when no
// column matches; otherwise the pointer leads into the descriptor's own array.
const FieldDesc* FindField(const TableDesc& desc, std::string_view column) {
  for (size_t i = 0; i < desc.field_count; ++i) {
    if (column == desc.fields[i].column) return &desc.fields[i];
  }
  return nullptr;
}

// Width in characters, not bytes, assuming the longest UTF-8 form for each character. With four
// bytes per character, a 41-byte text holds (41 - 1) / 4 = 10 characters and a 40-byte fixed field
// 40 / 4 = 10. Kinds that are not text give 0.
size_t TextWidth(const FieldDesc& field) {
  switch (field.kind) {
    case FieldKind::kText:
      return (field.size - 1) / kUtf8MaxBytes;  // and the byte that ends the text
    case FieldKind::kFixed:
      return field.size / kUtf8MaxBytes;
    default:
      return 0;
  }
}

void ClearRecord(const TableDesc& desc, void* record) {
  char* base = static_cast<char*>(record);
  std::memset(base, 0, desc.record_size);
  for (size_t i = 0; i < desc.field_count; ++i) {
    const FieldDesc& f = desc.fields[i];
    // A blank takes one byte, so only as many bytes as the field has characters are filled, and
    // the rest stay zero. A 40-byte fixed field of 10 characters gets 10 blanks and 30 zeros.
    if (f.kind == FieldKind::kFixed) std::memset(base + f.offset, ' ', TextWidth(f));
  }
}

}  // namespace tavlo
