#pragma once

#include "model/ConfigImage.h"
#include "units/UnitRecord.h"

#include <initializer_list>

// Registers unit u with formula f at position p and the given sources (H1, H2, P1, P2).
inline void PutUnit(vk6::ConfigImage& image, int u, int f, int p,
                    std::initializer_list<int16_t> sources = {})
{
    vk6::UnitRecordRef unit(image, u);
    unit.setFormula(f);
    unit.setPosition(p);
    int t = 0;
    for (int16_t s : sources)
        unit.setSource(t++, s);
}
