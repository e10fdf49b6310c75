#include "shell/UCore.h"

#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "model/ProjectFile.h"

namespace vk6 {

void MakeStartupImage(ConfigImage& image)
{
    image.clear();
    image.setBypassCount(kStartupBypassCount);
    ApplyStartupDefaults(image);
}

TCore::TCore()
{
    m_portNumber = 1;
    m_lineSetting = 1;
    Index(); // builds the catalogue lookup index
    m_modified = false;
    MakeStartupImage(m_image);
}

bool TCore::load(const std::string& path)
{
    if (!LoadProject(m_image, path))
        return false;
    m_modified = false;
    return true;
}

bool TCore::save(const std::string& path)
{
    if (!SaveProject(m_image, path))
        return false;
    m_modified = false;
    return true;
}

} // namespace vk6
