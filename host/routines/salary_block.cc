/*
 * Hands out the SalaryBlock kept in the host's slot for it.
 */
#include "host/routines/salary_block.h"

namespace tavlo {

SalaryBlock& SalaryBlockOf(Host& h) { return h.Slot<SalaryBlock>(); }

}  // namespace tavlo
