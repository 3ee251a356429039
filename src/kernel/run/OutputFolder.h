#pragma once
// The run writes every statistics file into the model folder, most of them
// only at the end; a folder that takes no file would cost the whole run and
// then leave nothing behind.
#include <string>

// Creates and removes one probe file in the folder. When that fails, prints
// a line naming the folder and the system's reason and stops the run as a
// failure (RunStop with exit code 2).
void requireWritableOutputFolder(const std::string& folder);
