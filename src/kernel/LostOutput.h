#pragma once
// Output files the run could not write. The run goes on when a file cannot
// be opened or written (the rest of its outputs are still worth having), but
// it must not then end as a success: every writer that loses what it was to
// write reports it here, the user sees which file, and the run's exit code
// says that outputs are missing.
#include <string>

// Prints "<prefix>Cannot write file: <path>" and marks the run as having
// lost output. Either thread may call it.
void reportLostOutput(const char* prefix, const std::string& path);
// Marks the run as having lost output, for a writer that prints its own line.
void markLostOutput();
// True once any output of this run was lost.
bool outputWasLost();
// Back to a run that has lost nothing (a new run in the same process).
void clearLostOutput();
