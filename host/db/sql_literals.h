// The parameters of statements: the string literals of a statement lifted
// out as parameters, so that statements that differ only in the values they
// compare with are one prepared statement, and the marks of a list of
// parameters.
//
// Only a complete, well-formed literal right after a comparison operator
// (=, ==, <>, !=, <, >, <=, >=) is lifted: never one in a select list, in a
// comment or inside a quoted name. A statement that already has parameters
// or anything the scan does not know for sure ($, :, @, a literal with a
// prefix such as X'..' or E'..', an unterminated quote or comment) is left as
// it is.
//
// Thread safety: pure functions.
// Failure contract: none; a statement that cannot be lifted safely is
// reported as such.
#ifndef TAVLO_HOST_DB_SQL_LITERALS_H_
#define TAVLO_HOST_DB_SQL_LITERALS_H_

#include <string>
#include <string_view>
#include <vector>

#include "tavlo/engine.h"

namespace tavlo {

// Writes into `text` the statement with each lifted literal replaced by '?'
// and into `params` the literals' values in order (quotes undoubled).
// Returns false, leaving both cleared, when no literal was lifted.
bool LiftStringLiterals(std::string_view sql, std::string* text, std::vector<Value>* params);

// "?, ?, ?" for `n` parameters (the empty text for none).
std::string ParameterMarks(size_t n);

}  // namespace tavlo

#endif  // TAVLO_HOST_DB_SQL_LITERALS_H_
