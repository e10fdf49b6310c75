#include "model/ParameterSearch.h"

#include "model/ParameterCatalogue.h"

#include <QString>

#include <algorithm>
#include <array>
#include <tuple>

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

// Group 1 of the search: the text is the whole code, or in a category of several columns the code
// followed by this parameter's column number. The code followed by separators alone ("IN14-") is
// only the start of a code (group 2).
Rank WholeCodeRank(const QString& text, const FoldedEntry& e, const ParameterDef& def)
{
    if (e.code.isEmpty() || !text.startsWith(e.code))
        return None;
    if (text.size() == e.code.size())
        return Exact;
    return e.columns ? ColumnRank(QStringView(text).mid(e.code.size()), e, def) : None;
}

Rank RankOf(const QString& text, const FoldedEntry& e, const ParameterDef& def)
{
    if (const Rank r = WholeCodeRank(text, e, def); r != None)
        return r;
    if (e.code.startsWith(text))
        return CodeStart;
    if (e.nameJp.contains(text) || e.nameEn.contains(text))
        return NameHas;
    return None;
}

QString FoldedTyped(std::string_view typed)
{
    return Folded(QString::fromUtf8(typed.data(), static_cast<qsizetype>(typed.size())));
}

std::string_view TrimmedCode(const ParameterDef& def)
{
    std::string_view code = def.code;
    code.remove_prefix(std::min(code.find_first_not_of(' '), code.size()));
    return code;
}

// The catalogue positions of the parameters that the folded `text` names by its whole code.
std::vector<std::size_t> WholeCodeMatches(const QString& text)
{
    std::vector<std::size_t> found;
    if (text.isEmpty())
        return found;
    const auto defs = Catalogue();
    const auto& folded = FoldedCatalogue();
    for (std::size_t k = 0; k < defs.size(); ++k)
        if (WholeCodeRank(text, folded[k], defs[k]) == Exact)
            found.push_back(k);
    return found;
}

constexpr std::size_t kNearestCount = 5;

// Adds `code` to `codes` unless it is there already; false once `codes` is full.
bool AddCode(std::vector<std::string>& codes, const std::string& code)
{
    if (std::find(codes.begin(), codes.end(), code) == codes.end())
        codes.push_back(code);
    return codes.size() < kNearestCount;
}

// Every code text once, in catalogue order, with the folded forms it is compared in.
struct CodeForm {
    std::string text;
    QString folded;     // the code text
    QString foldedCode; // the code alone, without its column
};

const std::vector<CodeForm>& CodeForms()
{
    static const auto forms = [] {
        std::vector<CodeForm> out;
        const auto defs = Catalogue();
        for (std::size_t k = 0; k < defs.size(); ++k) {
            std::string text = CodeText(defs[k]);
            if (std::none_of(out.begin(), out.end(),
                             [&](const CodeForm& f) { return f.text == text; }))
                out.push_back({text, Folded(text.c_str()), FoldedCatalogue()[k].code});
        }
        return out;
    }();
    return forms;
}

// The Levenshtein distance: the fewest characters to insert, delete or replace.
qsizetype EditDistance(QStringView a, QStringView b)
{
    std::vector<qsizetype> row(static_cast<std::size_t>(b.size()) + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[static_cast<std::size_t>(j)] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const auto uj = static_cast<std::size_t>(j);
            const qsizetype above = row[uj];
            row[uj] =
                std::min({above + 1, row[uj - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

qsizetype SharedStart(QStringView a, QStringView b)
{
    qsizetype n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n])
        ++n;
    return n;
}

// The codes the user may have meant by a folded text that names none: those that begin with it;
// else those a few typing slips away (at most half the text's characters wrong, compared with the
// code with its column and with the code alone), fewest slips first, then fewest from the code
// with its column, then the longest shared start, then catalogue order.
std::vector<std::string> NearestCodes(const QString& text)
{
    std::vector<std::string> nearest;
    const auto& forms = CodeForms();
    for (const CodeForm& f : forms)
        if (f.folded.startsWith(text) && !AddCode(nearest, f.text))
            return nearest;
    if (!nearest.empty())
        return nearest;

    struct Candidate {
        qsizetype slips;
        qsizetype slipsWithColumn;
        qsizetype shared;
        const CodeForm* form;
    };
    std::vector<Candidate> candidates;
    for (const CodeForm& f : forms) {
        // Each slip is at least the difference in length: a text twice as long as the code is
        // too far, and a long text costs nothing.
        if (text.size() > 2 * f.folded.size())
            continue;
        const qsizetype withColumn = EditDistance(text, f.folded);
        const qsizetype slips = std::min(withColumn, EditDistance(text, f.foldedCode));
        if (2 * slips <= text.size())
            candidates.push_back({slips, withColumn, SharedStart(text, f.folded), &f});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) {
                         return std::tie(a.slips, a.slipsWithColumn, b.shared) <
                                std::tie(b.slips, b.slipsWithColumn, a.shared);
                     });
    for (const Candidate& c : candidates)
        if (!AddCode(nearest, c.form->text))
            break;
    return nearest;
}

} // namespace

std::vector<ParameterMatch> FindParameters(std::string_view typed, Language lang, std::size_t limit)
{
    std::vector<ParameterMatch> matches;
    const QString text = FoldedTyped(typed);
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
            matches.push_back(
                {d.category, d.instance, d.item, std::string(TrimmedCode(d)), d.name(lang)});
            if (matches.size() == limit)
                return matches;
        }
    }
    return matches;
}

std::vector<const ParameterDef*> ParametersWithCode(std::string_view text)
{
    std::vector<const ParameterDef*> found;
    const auto defs = Catalogue();
    for (const std::size_t k : WholeCodeMatches(FoldedTyped(text)))
        found.push_back(&defs[k]);
    return found;
}

// Codes are written the same in both languages: `lang` does not change the answer.
CodeLookup FindByCode(std::string_view text, Language /*lang*/)
{
    CodeLookup lookup;
    const QString folded = FoldedTyped(text);
    if (folded.isEmpty())
        return lookup;
    const auto defs = Catalogue();
    const std::vector<std::size_t> found = WholeCodeMatches(folded);
    if (found.size() == 1) {
        lookup.def = &defs[found.front()];
        return lookup;
    }
    if (found.empty()) {
        lookup.nearest = NearestCodes(folded);
        return lookup;
    }
    for (const std::size_t k : found)
        if (!AddCode(lookup.nearest, CodeText(defs[k])))
            break;
    return lookup;
}

std::string CodeText(const ParameterDef& def)
{
    std::string text(TrimmedCode(def));
    if (const CategoryDef* row = CategoryRow(def.category); row && row->columns > 1)
        text += '-' + std::to_string(ColumnNumber(def.category, def.instance));
    return text;
}

} // namespace vk6
