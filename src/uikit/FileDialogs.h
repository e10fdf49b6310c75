#pragma once

#include <QString>

class QFileDialog;
class QWidget;

// The program's file dialogs speak the display language like its windows do.

namespace vk6 {

// Makes `dialog` Qt's own file dialog rather than the desktop's (which follows the desktop's
// language, not the program's): its texts are then Qt's translations, and the size, type and date
// columns of its list are written in the display language's form (DateText, DisplayLocale).
void PrepareFileDialog(QFileDialog& dialog);

// A file to open, or a file to save to (an existing one after Qt's replace question), chosen in
// a prepared dialog that starts in `folder`; empty when cancelled. `filters` as
// QFileDialog::setNameFilter takes them, ";;" between two; `selectedFilter`, where given, receives
// the one chosen.
QString AskOpenFileName(QWidget* parent, const QString& title, const QString& folder,
                        const QString& filters);
QString AskSaveFileName(QWidget* parent, const QString& title, const QString& folder,
                        const QString& filters, QString* selectedFilter = nullptr);

} // namespace vk6
