// The procedure's one entry: TAVLO, exported by the procedure library
// libtavlo.so.1 (`pkg-config --variable=procedure tavlo` names it), which a
// payroll application loads with dlopen() and finds with dlsym().
//
// Before the call the application attaches an engine to the calling thread's
// Host (host.h), positions the concept, period, payroll type and company
// records, sets the globals and the device, and begins a transaction; TAVLO
// computes the bonus of every employee of the payroll, writes the novelties
// and the trace and makes the report.
//
// Thread safety: one run per thread at a time, on that thread's Host; runs on
// different threads use their own hosts.
// Failure contract: nothing escapes; a stopped run is reported in
// ThisHost().run (stopped, stop_message), and the application then rolls the
// transaction back.
#ifndef TAVLO_TAVLO_H_
#define TAVLO_TAVLO_H_

extern "C" void TAVLO();

namespace tavlo {

// The type of TAVLO, as dlsym() finds it.
using ProcedureEntry = void (*)();

}  // namespace tavlo

#endif  // TAVLO_TAVLO_H_
