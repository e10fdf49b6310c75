#pragma once

#include "model/ConfigImage.h"
#include "model/InputRange.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"

#include <cstdint>
#include <stdexcept>

// Reading and writing parameters of a test's own image by (category, instance, item), as the data
// sheet numbers them. A parameter that does not exist fails the test with an exception.

namespace vk6 {

inline const ParameterDef& Def(int c, int i, int n)
{
    const ParameterDef* d = Find(c, i, n);
    if (!d)
        throw std::runtime_error("no such parameter");
    return *d;
}

inline void Put(ConfigImage& image, int c, int i, int n, int32_t raw)
{
    StoreRaw(image, Def(c, i, n), raw);
}

inline int32_t Raw(const ConfigImage& image, int c, int i, int n)
{
    return RawValue(image, Def(c, i, n));
}

// Every parameter at its default, everything else zero (the catalogue's part of the start-up
// configuration).
inline ConfigImage Defaults()
{
    ConfigImage image;
    ApplyStartupDefaults(image);
    return image;
}

} // namespace vk6
