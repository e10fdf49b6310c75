/*
 * Converts between UTF-8 and the files' code pages through Qt's string converters, and each result
 * reports whether every character survived. EncodeInCodePage picks CP932 or a byte-per-character
 * Latin-1 mapping by language, and EncodeForFile keeps only its text.
 */
#include "model/TextEncoding.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

namespace vk6 {
namespace {

QString FromUtf8(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string ToStdString(const QByteArray& bytes)
{
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

ConvertedText EncodeCp932(std::string_view utf8)
{
    QStringEncoder cp932("CP932");
    const QByteArray bytes = cp932.encode(FromUtf8(utf8));
    // complete is false both when this Qt build offers no CP932 converter and when a character
    // failed to encode.
    return {ToStdString(bytes), cp932.isValid() && !cp932.hasError()};
}

ConvertedText DecodeCp932(std::string_view bytes)
{
    // Stateless: a lead byte without its second byte at the end counts as an error instead of
    // waiting for more input.
    QStringDecoder cp932("CP932", QStringConverter::Flag::Stateless);
    const QString text =
        cp932.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return {text.toStdString(), cp932.isValid() && !cp932.hasError()};
}

ConvertedText EncodeInCodePage(std::string_view utf8, Language lang)
{
    if (lang == Language::Japanese)
        return EncodeCp932(utf8);
    ConvertedText out;
    const QString text = FromUtf8(utf8);
    out.text.reserve(static_cast<std::size_t>(text.size()));
    for (QChar c : text) {
        const bool latin1 = c.unicode() <= 0xFF;
        out.text += latin1 ? static_cast<char>(c.unicode()) : '?';
        out.complete = out.complete && latin1;
    }
    return out;
}

std::string EncodeForFile(const std::string& utf8, Language lang)
{
    return EncodeInCodePage(utf8, lang).text;
}

} // namespace vk6
