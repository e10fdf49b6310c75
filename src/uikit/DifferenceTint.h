#pragma once

#include <QColor>

namespace vk6 {

// The background of what differs from the configuration compared with: the data sheet's cells and
// the paper of the design sheet's unit boxes.
inline QColor DifferenceTint()
{
    return {255, 224, 130};
}

} // namespace vk6
