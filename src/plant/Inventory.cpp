/*
 * Reads and writes the instrument inventory, a CSV text with the columns name, group, device,
 * line, state and comment. ParseInventory walks the text record by record through NextRecord and
 * collects rejected rows as numbered problems beside the accepted instruments. InventoryText
 * writes rows back with CsvField quoting, LoadInventory bounds the read size before parsing, and
 * SaveInventory hands the whole text to WriteFileAtomically.
 */
#include "plant/Inventory.h"

#include "comm/NetworkPort.h"
#include "model/AtomicFile.h"
#include "model/BoundedRead.h"
#include "model/FilledText.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <map>

namespace vk6 {
namespace {

constexpr const char* kHeader = "name,group,device,line,state,comment";
constexpr BiText kBadHeader{"1 行目は列名 %1 にしてください",
                            "The first line must name the columns %1"};
constexpr BiText kFieldCount{
    "%1 行目: 列の数が違います (%2 個、name から comment までの 6 個のはず)",
    "Line %1: %2 fields where name to comment are 6"};
constexpr BiText kUnclosedQuote{"%1 行目: 引用符が閉じていません",
                                "Line %1: a quote is not closed"};
constexpr BiText kNoName{"%1 行目: 名前がありません", "Line %1: no name"};
constexpr BiText kBadName{
    "%1 行目: 名前 \"%2\" はファイル名に使えません (/ や制御文字、. と .. は不可)",
    "Line %1: the name \"%2\" cannot name a file (no /, control characters, . or ..)"};
constexpr BiText kDuplicate{"%1 行目: 名前 %2 は %3 行目にもあります",
                            "Line %1: the name %2 is already on line %3"};
constexpr BiText kBadDevice{
    "%1 行目: 機器の接続先 \"%2\" は /dev/…、tcp://ホスト:ポート、rfc2217://ホスト:ポート "
    "のいずれかです",
    "Line %1: the device \"%2\" is none of /dev/..., tcp://HOST:PORT, rfc2217://HOST:PORT"};
constexpr BiText kBadLine{"%1 行目: 回線設定 \"%2\" は 1～4 か空欄です",
                          "Line %1: the line setting \"%2\" is 1..4 or empty"};
constexpr BiText kTooLarge{"在庫表としては大きすぎます (16 MB まで)",
                           "Too large for an inventory (at most 16 MB)"};

std::string Trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

// One record of CSV from `text` at `at` (moved past it): its fields, or false when a quote is not
// closed before the end. `lines` counts the line breaks the record holds (quoted ones included).
bool NextRecord(std::string_view text, std::size_t& at, std::vector<std::string>& fields,
                int& lines, bool& quoted)
{
    // A record always has at least one field, so an empty line yields one empty field rather than
    // none.
    fields.assign(1, {});
    quoted = false;
    lines = 0;
    bool inQuotes = false;
    while (at < text.size()) {
        const char c = text[at++];
        if (inQuotes) {
            if (c == '"') {
                // Inside quotes, a doubled quote stands for one quote: "b,""c""" holds b,"c. A CR
                // inside quotes is kept; outside quotes it is dropped, so CRLF files parse like LF
                // ones.
                if (at < text.size() && text[at] == '"') {
                    fields.back() += '"';
                    ++at;
                } else {
                    inQuotes = false;
                }
            } else {
                if (c == '\n')
                    ++lines;
                fields.back() += c;
            }
            continue;
        }
        if (c == '"') {
            inQuotes = true;
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == '\n') {
            ++lines;
            break;
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    // The last record needs no line break; a record is refused only when the text ends inside
    // quotes.
    return !inQuotes;
}

bool DeviceIsKnownKind(const std::string& device)
{
    // A network form must also parse fully; anything else must be an absolute path, so an empty
    // device is refused.
    if (LooksLikeNetworkPort(device))
        return ParseNetworkPort(device).has_value();
    return !device.empty() && device.front() == '/';
}

std::string Lowered(const std::string& text)
{
    return QString::fromStdString(text).toCaseFolded().toStdString();
}

// A field as CSV writes it: quoted when it holds a comma, a quote, a line break or blanks at an
// end (which a reader would trim).
std::string CsvField(const std::string& field)
{
    const bool needs =
        field.find_first_of(",\"\r\n") != std::string::npos ||
        (!field.empty() && (field.front() == ' ' || field.back() == ' ' || field.front() == '#'));
    if (!needs)
        return field;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

} // namespace

bool IsInstrumentName(const std::string& name)
{
    // Bytes from 0x80 up are allowed, so UTF-8 names pass; only separators, control characters,
    // DEL and the two directory names are refused.
    if (name.empty() || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
}

bool InventoryEntry::up() const
{
    // Example: " UP " trims and folds to "up" and counts as up; "upx" or an empty state does not.
    return Lowered(Trimmed(state)) == "up";
}

Inventory ParseInventory(std::string_view text, Language lang)
{
    Inventory inventory;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    const auto problem = [&](int line, const BiText& what, const std::string& a = {},
                             const std::string& b = {}) {
        inventory.problems.push_back({line, FilledText(what, lang, {std::to_string(line), a, b})});
    };
    std::size_t at = 0;
    int lineNumber = 1;
    bool header = true;
    std::map<std::string, int> seen; // the names so far (case folded) and their lines
    std::vector<std::string> fields;
    while (at < text.size()) {
        // first is the line a record starts on; lineNumber advances by the breaks the record
        // spanned, quoted ones included, so later messages name the right line.
        const int first = lineNumber;
        int lines = 0;
        bool quoted = false;
        const bool closed = NextRecord(text, at, fields, lines, quoted);
        lineNumber += lines;
        // An unclosed quote swallows the rest of the text, so parsing stops here; instruments
        // accepted before it are kept.
        if (!closed) {
            problem(first, kUnclosedQuote);
            break;
        }
        if (header) {
            header = false;
            std::string names;
            // Column names are compared trimmed and case folded, so " Name,GROUP,..." is accepted;
            // any other header returns before a single row is read.
            for (std::size_t k = 0; k < fields.size(); ++k)
                names += (k ? "," : "") + Lowered(Trimmed(fields[k]));
            if (names != kHeader) {
                inventory.problems.push_back({1, FilledText(kBadHeader, lang, {kHeader})});
                return inventory;
            }
            continue;
        }
        // Blank lines and comments.
        if (!quoted && fields.size() == 1 &&
            (Trimmed(fields[0]).empty() || Trimmed(fields[0]).front() == '#'))
            continue;
        // Five fields mean the comment column is missing, and resize then gives the row an empty
        // comment. Unlike the other fields, the comment keeps its blanks.
        if (fields.size() != 5 && fields.size() != 6) {
            problem(first, kFieldCount, std::to_string(fields.size()));
            continue;
        }
        fields.resize(6);
        InventoryEntry entry;
        entry.name = Trimmed(fields[0]);
        entry.group = Trimmed(fields[1]);
        entry.device = Trimmed(fields[2]);
        entry.state = Trimmed(fields[4]);
        entry.comment = fields[5];
        entry.lineNumber = first;
        // Checks run in this order, and the first failure rejects the row with one problem. A
        // rejected row never enters seen, so a later row with that name is still accepted.
        if (entry.name.empty()) {
            problem(first, kNoName);
            continue;
        }
        if (!IsInstrumentName(entry.name)) {
            problem(first, kBadName, entry.name);
            continue;
        }
        if (!DeviceIsKnownKind(entry.device)) {
            problem(first, kBadDevice, entry.device);
            continue;
        }
        const std::string line = Trimmed(fields[3]);
        if (!line.empty()) {
            // Only a single digit 1..4 is accepted, so "01" or "5" is refused; an empty field
            // leaves entry.line at its default.
            if (line.size() != 1 || line[0] < '1' || line[0] > '4') {
                problem(first, kBadLine, line);
                continue;
            }
            entry.line = line[0] - '0';
        }
        const auto [where, added] = seen.emplace(Lowered(entry.name), first);
        if (!added) {
            problem(first, kDuplicate, entry.name, std::to_string(where->second));
            continue;
        }
        inventory.instruments.push_back(std::move(entry));
    }
    // Still true when no header record was read: an empty text, one holding only a byte-order
    // mark, or a first record cut off by an unclosed quote, which then reports both problems.
    if (header)
        inventory.problems.push_back({1, FilledText(kBadHeader, lang, {kHeader})});
    return inventory;
}

std::string InventoryText(const std::vector<InventoryEntry>& instruments)
{
    std::string text = std::string(kHeader) + "\n";
    // A line of 0 is written as an empty field, which ParseInventory reads back as no line
    // setting.
    for (const InventoryEntry& e : instruments)
        text += CsvField(e.name) + "," + CsvField(e.group) + "," + CsvField(e.device) + "," +
                (e.line ? std::to_string(e.line) : std::string()) + "," + CsvField(e.state) + "," +
                CsvField(e.comment) + "\n";
    return text;
}

FileStatus LoadInventory(const std::string& path, Language lang, Inventory& inventory)
{
    std::string text;
    if (const FileStatus read = ReadFileBounded(path, kMaxInventoryBytes, kTooLarge.in(lang), text);
        !read)
        return read;
    // Problems in the rows do not fail the load: they travel in inventory.problems. Only a read
    // failure returns a failing status, and it leaves inventory as it was.
    inventory = ParseInventory(text, lang);
    return {};
}

FileStatus SaveInventory(const std::string& path, const std::vector<InventoryEntry>& instruments)
{
    const std::string text = InventoryText(instruments);
    return WriteFileAtomically(path, text.data(), text.size());
}

} // namespace vk6
