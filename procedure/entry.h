// The entry procedure: one run of the service bonus on the calling thread's
// host. TAVLO, the library's one export, calls it.
//
// Thread safety: one run per thread at a time; runs on different threads use
// their own hosts.
// Failure contract: nothing escapes; a stopped run is reported in
// ThisHost().run (stopped, stop_message) and the command rolls it back.
#ifndef TAVLO_PROCEDURE_ENTRY_H_
#define TAVLO_PROCEDURE_ENTRY_H_

namespace tavlo {

void RunProcedure();

}  // namespace tavlo

#endif  // TAVLO_PROCEDURE_ENTRY_H_
