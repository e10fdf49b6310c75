#pragma once

#include "model/ConfigImage.h"

#include <cstddef>
#include <cstdint>

// The 84-byte record of one computational unit in the UnitTable, and the terminal entries in it.

namespace vk6 {

enum Terminal : int { H1 = 0, H2 = 1, P1 = 2, P2 = 3 };
inline constexpr int kTerminalCount = 4;
// The terminals' names, as the unit editor, the design sheet and the texts write them.
inline constexpr const char* kTerminalNames[kTerminalCount] = {"H1", "H2", "P1", "P2"};

// Special source codes.
inline constexpr int16_t kNotConnected = 0;
inline constexpr int16_t kFixedData = -32768; // the terminal takes the unit's fixed value
inline constexpr int16_t kUnsetSource = 9999; // the terminal still has to be wired

// Byte offsets inside a unit record.
namespace unitfield {
inline constexpr std::size_t kPosition = 0;       // u8: display position 1..50, 0 = none
inline constexpr std::size_t kFormula = 1;        // u8: formula 1..99, 0 = not registered
inline constexpr std::size_t kWiringCounter = 2;  // u8: kept by the design-sheet wiring
inline constexpr std::size_t kReferenceCount = 3; // u8: references to the unit's output
inline constexpr std::size_t kOutputFormat = 4;   // u8: DataFormat of the output
inline constexpr std::size_t kDrawing = 5;        // 5 x 10 bytes of drawing data
inline constexpr std::size_t kDrawingFieldSize = 10;
inline constexpr std::size_t kDrawingFieldCount = 5;
inline constexpr std::size_t kTerminals = 55; // 4 terminal entries of 7 bytes
inline constexpr std::size_t kTerminalSize = 7;
inline constexpr std::size_t kSlot = 83; // u8: dynamic-area slot (0x40 + k type A, 0x80 + k type B)

// Inside a terminal entry.
inline constexpr std::size_t kSource = 0;     // int16: source signal code
inline constexpr std::size_t kFormatByte = 2; // u8: DataFormat x 16, bit 0 set by the wiring
inline constexpr std::size_t kFixed = 3;      // int16: fixed value
inline constexpr std::size_t kWiringWord = 5; // int16: kept by the design-sheet wiring

constexpr std::size_t Terminal(int t)
{
    return kTerminals + kTerminalSize * static_cast<std::size_t>(t);
}
} // namespace unitfield

static_assert(unitfield::kDrawing + unitfield::kDrawingFieldSize * unitfield::kDrawingFieldCount ==
              unitfield::kTerminals);
static_assert(unitfield::Terminal(kTerminalCount) == unitfield::kSlot);
static_assert(unitfield::kSlot + 1 == kUnitRecordSize);
static_assert(unitfield::Terminal(P2) + unitfield::kFixed == 79); // the mode selector of PMD/HOLD
static_assert(unitfield::Terminal(H1) + unitfield::kFormatByte == 57);

// Read access to unit u (1..50) of an image. A unit number outside 1..50 reads as an empty,
// unregistered unit.
class UnitView {
public:
    UnitView(const ConfigImage& image, int unit)
        : m_units(image.units), m_base(BaseOf(unit)), m_unit(unit)
    {
    }

    int unit() const { return m_unit; }
    int position() const { return u8(unitfield::kPosition); }
    int formula() const { return u8(unitfield::kFormula); }
    bool registered() const { return formula() != 0; }
    uint8_t wiringCounter() const { return u8(unitfield::kWiringCounter); }
    uint8_t referenceCount() const { return u8(unitfield::kReferenceCount); }
    uint8_t outputFormat() const { return u8(unitfield::kOutputFormat); }
    uint8_t slot() const { return u8(unitfield::kSlot); }

    int16_t source(int t) const { return i16(unitfield::Terminal(t) + unitfield::kSource); }
    uint8_t formatByte(int t) const { return u8(unitfield::Terminal(t) + unitfield::kFormatByte); }
    int16_t fixed(int t) const { return i16(unitfield::Terminal(t) + unitfield::kFixed); }
    int16_t wiringWord(int t) const { return i16(unitfield::Terminal(t) + unitfield::kWiringWord); }

protected:
    static std::size_t BaseOf(int unit)
    {
        if (unit < 1 || unit > static_cast<int>(kUnitCount))
            return kUnitTableSize; // past the table: reads give 0, writes are ignored
        return ConfigImage::unitRecord(static_cast<std::size_t>(unit));
    }
    uint8_t u8(std::size_t off) const
    {
        return m_base < kUnitTableSize ? m_units.u8(m_base + off) : 0;
    }
    int16_t i16(std::size_t off) const
    {
        return m_base < kUnitTableSize ? m_units.i16(m_base + off) : 0;
    }

    const Block<kUnitTableSize>& m_units;
    std::size_t m_base;
    int m_unit;
};

// Read and write access to unit u (1..50); writes to a unit outside 1..50 are ignored.
class UnitRecordRef : public UnitView {
public:
    UnitRecordRef(ConfigImage& image, int unit) : UnitView(image, unit), m_mutable(image.units) {}

    void setPosition(int p) { setU8(unitfield::kPosition, p); }
    void setFormula(int f) { setU8(unitfield::kFormula, f); }
    void setWiringCounter(int v) { setU8(unitfield::kWiringCounter, v); }
    void setReferenceCount(int v) { setU8(unitfield::kReferenceCount, v); }
    void setOutputFormat(int v) { setU8(unitfield::kOutputFormat, v); }
    void setSlot(int v) { setU8(unitfield::kSlot, v); }
    void setSource(int t, int16_t code)
    {
        setI16(unitfield::Terminal(t) + unitfield::kSource, code);
    }
    void setFormatByte(int t, int v) { setU8(unitfield::Terminal(t) + unitfield::kFormatByte, v); }
    void setFixed(int t, int16_t v) { setI16(unitfield::Terminal(t) + unitfield::kFixed, v); }
    void setWiringWord(int t, int16_t v)
    {
        setI16(unitfield::Terminal(t) + unitfield::kWiringWord, v);
    }

    // Adds one to the output's reference count (a byte: it wraps as the stored byte does).
    void addReference() { setReferenceCount((referenceCount() + 1) & 0xFF); }

private:
    void setU8(std::size_t off, int v)
    {
        if (m_base < kUnitTableSize)
            m_mutable.setU8(m_base + off, static_cast<uint8_t>(v));
    }
    void setI16(std::size_t off, int16_t v)
    {
        if (m_base < kUnitTableSize)
            m_mutable.setI16(m_base + off, v);
    }

    Block<kUnitTableSize>& m_mutable;
};

// The registered unit whose box stands at display position p (1..50) by the unit order the
// program derives; 0 when none does.
inline int UnitAtPosition(const ConfigImage& image, int position)
{
    if (position < 1 || position > static_cast<int>(kUnitCount))
        return 0;
    const int unit =
        image.unitOrder.i16(kUnitOrderPositions + 2 * static_cast<std::size_t>(position - 1));
    return UnitView(image, unit).registered() ? unit : 0;
}

} // namespace vk6
