/*
 * Opens the program's settings store and builds the key of each port's device.
 */
#include "model/ProgramSettings.h"

namespace vk6 {

QSettings ProgramSettings()
{
    return QSettings("Norvo", "Twpvk6");
}

namespace setting {

QString PortDevice(int port)
{
    return QStringLiteral("COMM/DEVICE%1").arg(port);
}

} // namespace setting
} // namespace vk6
