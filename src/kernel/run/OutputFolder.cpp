#include "kernel/run/OutputFolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "platform/FilePath.h"

void requireWritableOutputFolder(const std::string& folder) {
  // The process id keeps the probe clear of the model's own files and of a
  // second run in the same folder; "x" never opens a file that exists.
  const std::string probe =
      platform::joinPath(folder, ".zelmoria_write_check_" + std::to_string(::getpid()));
  errno = 0;
  std::FILE* file = std::fopen(probe.c_str(), "wbx");
  const int reason = errno;
  if (file != nullptr) {
    std::fclose(file);
    std::remove(probe.c_str());
    return;
  }
  failureStop(formatText("Cannot write output files into the model folder \"%s\": %s\n",
                         folder.c_str(), std::strerror(reason != 0 ? reason : EIO)));
}
