#pragma once
// The one place where a folder and a file name are joined. Names that the
// model gives with a Windows separator are joined with "/" here.
#include <string>

namespace platform {

// folder + "/" + name; an empty folder gives the name alone (relative to the
// working directory), and a folder that already ends in "/" gets no second one.
std::string joinPath(const std::string& folder, const std::string& name);

}  // namespace platform
