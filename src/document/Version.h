#pragma once

#include <string>

// The program's version text.

namespace vk6 {

// "major.minor.release": the three high-order numbers of a four-part version; the build number is
// not shown.
std::string VersionText(unsigned major, unsigned minor, unsigned release, unsigned build);

// The version of this build of the program.
std::string ProgramVersion();

} // namespace vk6
