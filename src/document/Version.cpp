/*
 * Builds the program's dotted version text from the configured version numbers, keeping only the
 * first three parts.
 */
#include "document/Version.h"

#include "document/VersionConfig.h"

namespace vk6 {

std::string VersionText(unsigned major, unsigned minor, unsigned release, unsigned /*build*/)
{
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(release);
}

std::string ProgramVersion()
{
    return VersionText(VK6_VERSION_MAJOR, VK6_VERSION_MINOR, VK6_VERSION_PATCH, VK6_VERSION_TWEAK);
}

} // namespace vk6
