#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

namespace vk6 {

// Paths travel through the program as std::string in the file system's own encoding, as the C
// library takes them; Qt's file classes take a QString. These two turn one into the other.
inline QString FromNativePath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

inline std::string ToNativePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace vk6
