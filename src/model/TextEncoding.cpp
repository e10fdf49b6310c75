#include "model/TextEncoding.h"

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

namespace vk6 {

std::string EncodeForFile(const std::string& utf8, Language lang)
{
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (lang == Language::English) {
        // Latin-1 has every character of the English texts; others become "?".
        std::string out;
        out.reserve(static_cast<std::size_t>(text.size()));
        for (QChar c : text)
            out += c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '?';
        return out;
    }
    QStringEncoder cp932("CP932", QStringConverter::Flag::Default);
    const QByteArray bytes = cp932.encode(text);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace vk6
