// The novelties of a run: one NVN row for each employee with a positive
// bonus, and the kept rows that carry them to the database.
//
//   KeptNovelties   while one lives, the run's novelties are numbered from 1
//                  and the rows that WriteNovelty() appends are kept and
//                  sent kNoveltiesPerInsert to one append; Send() sends the rows
//                  still kept. When it goes without Send() (the run stopped,
//                  and its transaction is rolled back) the rows still kept are
//                  dropped unsent. Either way NVN appends go one at a time
//                  again.
//   WriteNovelty   one NVN row numbered SEC_NOV from the current employee,
//                  the concept, the period and the value GLO.W_VLR_LIQ; grows
//                  SEC_NOV and the host counters GLO.NUMERO, VALORES, HORAS.
//
// Thread safety: works on the frame of the calling thread's run.
// Failure contract: an NVN row that the engine refuses stops the run
// (Stop()) with "ERROR ADD NVN ", the row's employee and the engine's error
// text and code. A kept row is refused when the kept rows are sent: in
// WriteNovelty() for a later employee, or in Send(); the message names the
// refused row's own employee.
// REQUIRES: the host has an engine attached and its current EMP, CPT and CPR
// records set.
#ifndef TAVLO_BONUS_NOVELTY_H_
#define TAVLO_BONUS_NOVELTY_H_

#include <cstddef>

#include "frame/frame.h"

namespace tavlo {

class KeptNovelties {
 public:
  static constexpr size_t kNoveltiesPerInsert = 1000;

  explicit KeptNovelties(Frame& f);
  ~KeptNovelties();
  KeptNovelties(const KeptNovelties&) = delete;
  KeptNovelties& operator=(const KeptNovelties&) = delete;

  void Send();

 private:
  Host& h_;
  bool sent_ = false;
};

void WriteNovelty(Frame& f);

}  // namespace tavlo

#endif  // TAVLO_BONUS_NOVELTY_H_
