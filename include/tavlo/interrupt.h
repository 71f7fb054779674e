// The request of a signal to end the process: a signal handler notes it, and
// the code that waits for a person (the preview, its print question) or that
// is about to commit a run asks for it.
//
// Thread safety: NoteInterrupt() is async-signal-safe; the flag is one for the
// process.
// Failure contract: none.
#ifndef TAVLO_INTERRUPT_H_
#define TAVLO_INTERRUPT_H_

namespace tavlo {

// Notes that signal `sig` asked the process to end. Callable from a handler.
void NoteInterrupt(int sig);
// The signal noted, or 0 when none was since the last ClearInterrupt().
int PendingInterrupt();
void ClearInterrupt();

}  // namespace tavlo

#endif  // TAVLO_INTERRUPT_H_
