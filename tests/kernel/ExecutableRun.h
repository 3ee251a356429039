#pragma once
// Runs of the simulator executable itself, as a user runs it, rather than
// of the entry routine inside the test process: for plug-ins loaded by the
// process and for runs that must end the process's way (exit codes,
// sanitizer reports of the whole run).
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

// The whole file; empty when it cannot be read.
inline std::string readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The executable's exit code on the folder, run from inside it (table paths
// are read relative to the working directory), -1 when it did not exit;
// its output goes to run.log there. `environment` ("NAME=value", or empty)
// is set for this run alone.
inline int runExecutableIn(const std::filesystem::path& folder,
                           const std::string& environment = "") {
  const std::string quoted = "'" + folder.string() + "'";
  const std::string command = "cd " + quoted + " && " +
                              (environment.empty() ? "" : environment + " ") + "'" +
                              ZELMORIA_EXECUTABLE + "' " + quoted + " > run.log 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The statistics files of a run folder, by name.
inline std::map<std::string, std::string> statFilesIn(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".csv" && name.rfind("stat_", 0) == 0) {
      files[name] = readWholeFile(entry.path());
    }
  }
  return files;
}
