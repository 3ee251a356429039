/*
 * Passes the command line straight through and returns program_main's result as exit code.
 */
#include "kernel/run/ProgramMain.h"

int main(int argc, char** argv) { return program_main(argc, argv); }
