#pragma once

#include "model/Language.h"

#include <cstdint>

// One data-sheet setting of the controller, and one data-sheet category.

namespace vk6 {

enum StorageType : int32_t {
    StorageSigned = 0,   // signed 16-bit word
    StorageUnsigned = 1, // unsigned 16-bit word
    StorageFloat = 2,    // float32, two words
    StorageHex = 3,      // unsigned 16-bit word shown in hexadecimal
    StorageBit = 4,      // one bit of a 16-bit word (bitShift, bitMask)
};

enum UnitKind : int32_t {
    UnitNone = 0,
    UnitNoText = 1,      // no unit text either
    UnitPercent = 2,     // "(%)"
    UnitSeconds = 3,     // "(s)"
    UnitEngineering = 4, // "(U)"
};

enum AfterEdit : int32_t {
    AfterEditNone = 0,
    AfterEditInput1Range = 1, // re-derive input 1's engineering range
    AfterEditUnitProgram = 2, // recompute the unit connections and redraw the design sheet
};

struct ParameterDef {
    const char* nameJp;    // Japanese name, UTF-8
    const char* nameEn;    // English name
    const char* code;      // device code; leading blanks are part of it
    int32_t category;      // 1..18
    int32_t item;          // row within the category, from 1
    int32_t instance;      // column within the category, from 1
    int32_t address;       // device parameter number ("RAM address"); EEPROM address = +5000
    int32_t bitShift;      // bit-field storage: position of the bit in the word
    int32_t bitMask;       // bit-field storage: mask applied after shifting
    int32_t storage;       // byte offset of the value in the ParameterArea
    int32_t min;           // lower limit, stored units
    int32_t max;           // upper limit, stored units
    int32_t rangeKind;     // 0 = min..max, other values select a computed range
    int32_t decimals;      // fixed decimals, used when decimalSource is 0
    int32_t decimalSource; // 0 = decimals; otherwise taken from another parameter
    int32_t defaultValue;  // default in stored units (for float parameters the float value)
    int32_t reserved;      // always 0
    int32_t storageType;   // StorageType
    int32_t unit;          // UnitKind
    int32_t choiceList;    // choice list naming the values, 0 = none
    int32_t applicability; // applicability rule, 0 = always editable
    int32_t afterEdit;     // AfterEdit

    constexpr const char* name(Language lang) const
    {
        return lang == Language::Japanese ? nameJp : nameEn;
    }
    constexpr int32_t eepromAddress() const { return address + 5000; }
};

struct CategoryDef {
    int32_t category;
    int32_t columns; // instances
    int32_t rows;    // items per instance
    const char* nameJp;
    const char* nameEn;
    const char* accelerator;
    int32_t outlineLevel; // 1 for the root, 2 for a category
    // The same category as the data sheet's outline writes it.
    const char* outlineJp;
    const char* outlineEn;
    // The same category as the transfer's running text writes it (the root has none).
    const char* transferJp;
    const char* transferEn;

    constexpr const char* name(Language lang) const
    {
        return lang == Language::Japanese ? nameJp : nameEn;
    }
    constexpr const char* outlineName(Language lang) const
    {
        return lang == Language::Japanese ? outlineJp : outlineEn;
    }
    constexpr const char* transferName(Language lang) const
    {
        return lang == Language::Japanese ? transferJp : transferEn;
    }
};

} // namespace vk6
