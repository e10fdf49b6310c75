#pragma once

#include "model/DisplayLanguage.h"
#include "model/FileStatus.h"
#include "model/Messages.h"
#include "uikit/PlainMessage.h"
#include "uikit/UiText.h"

#include <QWidget>

namespace vk6 {

// The message of a failed file operation over the window whose command failed: "FILE ERROR."
// with the reason and the file under it (FileErrorText). A file that another program is changing
// has its own message, with a warning icon.
inline void ShowFileError(QWidget* parent, const FileStatus& status)
{
    const bool inUse = status.problem == FileProblem::InUse;
    QMessageBox box(inUse ? QMessageBox::Warning : QMessageBox::NoIcon, QStringLiteral("TWP-VK6"),
                    QString::fromStdString(FileErrorText(status, DisplayLanguage())),
                    QMessageBox::Ok, parent);
    box.setObjectName(inUse ? QStringLiteral("fileInUse") : QStringLiteral("fileError"));
    box.exec();
}

// "FILE ERROR." alone, where no file is at fault to name (a printer that cannot be started).
inline void ShowFileError(QWidget* parent)
{
    ShowPlainMessage(parent, Tr(kFileErrorText), QStringLiteral("fileError"));
}

} // namespace vk6
