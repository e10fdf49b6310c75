#pragma once

#include "document/UCore.h"
#include "model/Language.h"

#include <cstddef>
#include <cstdint>
#include <string>

// What the project targets share: the input as a project file opened by `TCore::open` (through a
// scratch file), the run byte behind it, and the views of an opened file that cost little.
//
// Input: the file's 13398 bytes (a shorter input is padded with zeros, a longer one cut); one more
// byte, when there, chooses the run: bit 0 Japanese texts, bits 1..3 the bypass count (modulo 6).

namespace vk6::fuzz {

struct RunOptions {
    Language lang = Language::English;
    int bypass = 0;
};

// Loads the computation definitions into `core` and makes the scratch file (in memory where the
// system allows, else in TMPDIR and removed at exit); aborts with `target`'s name when either
// fails.
void Initialize(TCore& core, const char* target);

// Opens the input in `core` as a project file and makes its language the display language. An
// input of another size is first opened as it is, which must be refused and change nothing.
RunOptions OpenInput(TCore& core, const uint8_t* data, std::size_t size);

// Keeps the optimiser from dropping a result.
void Use(const std::string& text);
void Use(std::size_t value);

// Every data-sheet cell's text as the grid shows it.
void GridTexts(const ConfigImage& image, Language lang);
// Every data-sheet cell's hint and value menu, the unit listing, the unit editor's first view, the
// configuration check, the remaining time and the configuration as text.
void CheapViews(TCore& core, Language lang);

} // namespace vk6::fuzz
