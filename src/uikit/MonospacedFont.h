#pragma once

#include <QFont>
#include <QStringView>

namespace vk6 {

// The font for texts whose columns are lined up with blanks (range tables, value cells): a
// monospaced Japanese gothic whose half-width characters are exactly half as wide as full-width
// ones, so Japanese and English texts line up alike: MonospacedFamily() (model/PrintedPage.h), the
// family the printed documents use too; without it the system's fixed-pitch font. Always the size
// of the application font.
QFont MonospacedFont();

// True for a text that lines up columns with blanks (two or more in a row), which a proportional
// font shows ragged.
bool AlignsWithBlanks(QStringView text);

} // namespace vk6
