/*
 * Keeps the number of the latest noted signal, 0 for none, in a flag that a signal handler may
 * set.
 */
#include "tavlo/interrupt.h"

#include <csignal>

namespace tavlo {
namespace {

volatile std::sig_atomic_t g_interrupt = 0;

}  // namespace

void NoteInterrupt(int sig) { g_interrupt = sig; }

int PendingInterrupt() { return g_interrupt; }

void ClearInterrupt() { g_interrupt = 0; }

}  // namespace tavlo
