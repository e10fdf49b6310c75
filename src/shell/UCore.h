#pragma once

#include "model/ConfigImage.h"

#include <string>

// The single hidden service object of the program: it owns the configuration image, the port
// settings and the modified flag.

namespace vk6 {

class TCore {
public:
    // Port 1 and line setting 1, the catalogue index built, the modified flag clear, every
    // parameter at its default with input 1's range derived, and the design sheet's bypass count
    // at its start-up value.
    TCore();

    ConfigImage& image() { return m_image; }
    const ConfigImage& image() const { return m_image; }

    bool modified() const { return m_modified; }
    void setModified(bool on) { m_modified = on; }

    int portNumber() const { return m_portNumber; }
    void setPortNumber(int port) { m_portNumber = port; }
    int lineSetting() const { return m_lineSetting; }

    // Open and Save of a project file; both clear the modified flag when they succeed and leave
    // everything as it was when they fail.
    bool load(const std::string& path);
    bool save(const std::string& path);

private:
    ConfigImage m_image;
    int m_portNumber = 1;
    int m_lineSetting = 1;
    bool m_modified = false;
};

// The start-up configuration: all blocks zero, every parameter at its default, input 1's range
// derived, the bypass count at 5.
void MakeStartupImage(ConfigImage& image);

} // namespace vk6
