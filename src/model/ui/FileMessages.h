#pragma once

#include "model/Messages.h"
#include "model/ui/UiText.h"

#include <QMessageBox>
#include <QWidget>

namespace vk6 {

// "FILE ERROR." over the window whose command failed.
inline void ShowFileError(QWidget* parent)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("TWP-VK6"), Tr(kFileErrorText),
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("fileError"));
    box.exec();
}

} // namespace vk6
