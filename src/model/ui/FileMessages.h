#pragma once

#include "model/Messages.h"
#include "model/ui/PlainMessage.h"
#include "model/ui/UiText.h"

#include <QWidget>

namespace vk6 {

// "FILE ERROR." over the window whose command failed.
inline void ShowFileError(QWidget* parent)
{
    ShowPlainMessage(parent, Tr(kFileErrorText), QStringLiteral("fileError"));
}

} // namespace vk6
