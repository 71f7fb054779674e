// The bonus period and bonus days of the current employee on the 360-day
// calendar, and the minimum-days rule:
//
//   ComputeBonusDays     the factor, the union and cost-centre fields of the
//                        detail line, the contract-type row, the per-employee
//                        parameters and DIAS_PRIMA; then the rule. A fixed
//                        contract type always has enough days; any other
//                        employee only more days than the minimum. An employee
//                        of union relation "4" or "1" who falls short may reach
//                        the minimum with earlier employment spells: the spell
//                        variables are then reset for AddPriorSpells(). An
//                        employee whose exclusion code equals the company's (a
//                        non-blank one) is passed over.
//   DaysWithPriorSpells  after AddPriorSpells(): no bonus when one was paid
//                        in an earlier spell, else the spell days added to
//                        DIAS_PRIMA and the minimum looked at again.
//
// Thread safety: works on the frame of the calling thread's run.
// Failure contract: none reported; the routines it calls may stop the run.
// REQUIRES: the frame's work area and statement buffers exist; the host has
// an engine attached and its current EMP, TNM, CPT and CPR records set.
#ifndef TAVLO_BONUS_BONUS_DAYS_H_
#define TAVLO_BONUS_BONUS_DAYS_H_

#include "frame/frame.h"

namespace tavlo {

// What the minimum-days rule makes of the current employee.
enum class DaysOutcome {
  kNoBonus,            // passed over, or short of the minimum for good
  kEnough,             // goes on to the salary base
  kShortBeforeSpells,  // short; the earlier spells may yet bring it over
};

DaysOutcome ComputeBonusDays(Frame& f);
// REQUIRES: ComputeBonusDays() gave kShortBeforeSpells and AddPriorSpells()
// has walked the spells. Returns kEnough or kNoBonus.
DaysOutcome DaysWithPriorSpells(Frame& f);

}  // namespace tavlo

#endif  // TAVLO_BONUS_BONUS_DAYS_H_
