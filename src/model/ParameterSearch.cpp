#include "model/ParameterSearch.h"

#include "model/ParameterCatalogue.h"

#include <QString>

#include <algorithm>
#include <array>

namespace vk6 {
namespace {

// The form in which typed text and catalogue texts are compared: compatibility forms made common
// (NFKC: full-width ASCII to ASCII, half-width katakana to katakana), hiragana as katakana, case
// folded, blanks trimmed and collapsed.
QString Folded(QStringView text)
{
    QString s = text.toString().normalized(QString::NormalizationForm_KC);
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        if (u >= 0x3041 && u <= 0x3096) // hiragana small a .. small ke
            c = QChar(static_cast<char16_t>(u + 0x60));
    }
    return s.toCaseFolded().simplified();
}

QString Folded(const char* utf8)
{
    return Folded(QString::fromUtf8(utf8));
}

struct FoldedEntry {
    QString code;
    QString nameJp;
    QString nameEn;
    bool columns = false;   // the category has more than one column
    bool digitLast = false; // the code ends in a digit
};

const std::array<FoldedEntry, kParameterCount>& FoldedCatalogue()
{
    static const auto folded = [] {
        std::array<FoldedEntry, kParameterCount> out{};
        const auto defs = Catalogue();
        for (std::size_t k = 0; k < defs.size(); ++k) {
            const ParameterDef& d = defs[k];
            FoldedEntry& e = out[k];
            e.code = Folded(d.code);
            e.nameJp = Folded(d.nameJp);
            e.nameEn = Folded(d.nameEn);
            e.columns = CategoryRow(d.category)->columns > 1;
            e.digitLast = !e.code.isEmpty() && e.code.back().isDigit();
        }
        return out;
    }();
    return folded;
}

bool IsColumnSeparator(QChar c)
{
    return c == u' ' || c == u'-' || c == u'/' || c == u'#';
}

enum Rank { Exact, CodeStart, NameHas, None };

// `rest` is what follows a code in the text: a column number with the separators before it, only
// separators (the number is yet to come), or something else.
Rank ColumnRank(QStringView rest, const FoldedEntry& e, const ParameterDef& def)
{
    qsizetype k = 0;
    while (k < rest.size() && IsColumnSeparator(rest[k]))
        ++k;
    const bool separated = k > 0;
    if (k == rest.size())
        return CodeStart;
    if (!separated && e.digitLast)
        return None;
    const QStringView digits = rest.mid(k);
    if (digits.size() > 3)
        return None;
    int number = 0;
    for (const QChar c : digits) {
        if (!c.isDigit() || c.unicode() > u'9')
            return None;
        number = number * 10 + (c.unicode() - u'0');
    }
    return ColumnNumber(def.category, def.instance) == number ? Exact : None;
}

Rank RankOf(const QString& text, const FoldedEntry& e, const ParameterDef& def)
{
    if (!e.code.isEmpty() && text.startsWith(e.code)) {
        if (text.size() == e.code.size())
            return Exact;
        if (e.columns) {
            const Rank r = ColumnRank(QStringView(text).mid(e.code.size()), e, def);
            if (r != None)
                return r;
        }
    }
    if (e.code.startsWith(text))
        return CodeStart;
    if (e.nameJp.contains(text) || e.nameEn.contains(text))
        return NameHas;
    return None;
}

} // namespace

std::vector<ParameterMatch> FindParameters(std::string_view typed, Language lang, std::size_t limit)
{
    std::vector<ParameterMatch> matches;
    const QString text =
        Folded(QString::fromUtf8(typed.data(), static_cast<qsizetype>(typed.size())));
    if (text.isEmpty() || limit == 0)
        return matches;

    const auto defs = Catalogue();
    const auto& folded = FoldedCatalogue();
    std::array<Rank, kParameterCount> ranks{};
    for (std::size_t k = 0; k < defs.size(); ++k)
        ranks[k] = RankOf(text, folded[k], defs[k]);

    for (const Rank group : {Exact, CodeStart, NameHas}) {
        for (std::size_t k = 0; k < defs.size(); ++k) {
            if (ranks[k] != group)
                continue;
            const ParameterDef& d = defs[k];
            std::string_view code = d.code;
            code.remove_prefix(std::min(code.find_first_not_of(' '), code.size()));
            matches.push_back({d.category, d.instance, d.item, std::string(code), d.name(lang)});
            if (matches.size() == limit)
                return matches;
        }
    }
    return matches;
}

} // namespace vk6
