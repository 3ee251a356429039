#pragma once
// The entry routine: runs one simulation from the command line and returns
// the process exit code.
int program_main(int argc, char** argv);
