// The earlier employment spells of the current employee retired after the
// limit date WFCHLIM: their days go into DIAS_T_T, their pay, hours and
// absences into the work area, and a bonus already paid in one sets SINPRM.
//
// Each day counts once: spells that share a day (overlapping, nested or
// repeated) count as one spell from the earliest start to the latest
// retirement, and days from the start of the bonus period (F_INI on entry)
// on are left out, being the current employment's. Spells that share no day
// count as they are, one by one. The pay, hours and absences are still summed
// over each spell's own range: they give the pay per hour of the salary base,
// not days.
//
// Thread safety: works on the frame of the calling thread's run.
// Failure contract: a rejected statement stops the run (Stop()) with the
// statement on the clipboard; nothing else is reported.
// REQUIRES: the frame's work area and statement buffers exist; the host has
// an engine attached and its current EMP, TNM, CPT and CPR records set.
#ifndef TAVLO_BONUS_PRIOR_SPELLS_H_
#define TAVLO_BONUS_PRIOR_SPELLS_H_

#include "frame/frame.h"

namespace tavlo {

void AddPriorSpells(Frame& f);

}  // namespace tavlo

#endif  // TAVLO_BONUS_PRIOR_SPELLS_H_
