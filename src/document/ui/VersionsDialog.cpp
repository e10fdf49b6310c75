/*
 * Lists the recorded versions of the configuration's history, newest first, for its file or for
 * the instrument it was read from. From the list the user can compare one version with the current
 * configuration, compare two versions in a separate VersionDifferences window, open one as an
 * untitled configuration or restore it. reload reads the versions from TCore's
 * ConfigurationHistory into m_versions and rebuilds the table. When there is nothing to list it
 * shows a message in the table's place instead. selectedRows, refreshButtons and the button
 * handlers all index m_versions by table row, so the list and the table must stay in step. Changes
 * in TCore start a reload either at once or, through reloadSoon, once the event loop is free.
 */
#include "document/ui/VersionsDialog.h"

#include "document/UCore.h"
#include "model/DateText.h"
#include "model/DisplayLanguage.h"
#include "uikit/PlainMessage.h"
#include "uikit/StandardKeys.h"
#include "uikit/UiText.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vk6 {
namespace {

constexpr BiText kTitle{"版の履歴 - %1", "Versions - %1"};
constexpr BiText kFileHeading{"ファイル: %1", "File: %1"};
constexpr BiText kInstrumentHeading{"計器: %1", "Instrument: %1"};
constexpr BiText kWhen{"日時", "Date and time"};
constexpr BiText kWhat{"内容", "Event"};
constexpr BiText kNote{"メモ", "Note"};
constexpr BiText kWho{"記録者", "Author"};
constexpr BiText kChanges{"変更数", "Changes"};
constexpr BiText kChangesHint{"前の版から変更されたパラメータとユニット項目の数",
                              "Parameters and unit fields changed from the version before"};
constexpr BiText kCompare{"この版と比較(&C)", "&Compare with this version"};
constexpr BiText kCompareTwo{"2 つの版を比較(&C)", "&Compare the two versions"};
constexpr BiText kOpen{"この版を開く(&O)", "&Open this version"};
constexpr BiText kRestore{"この版に戻す(&R)", "&Restore this version"};
constexpr BiText kClose{"閉じる", "Close"};
constexpr BiText kOpenStep{"版 %1 を開く", "Open version %1"};
constexpr BiText kRestoreStep{"版 %1 に戻す", "Restore version %1"};
constexpr BiText kNoHistoryKept{
    "設定の履歴は記録されていません (オプション > 履歴の保存先)。",
    "No history of the configurations is kept (Option > History folder...)."};
constexpr BiText kNothingToList{
    "この構成データはファイルに保存されておらず、計器から読み出したものでもないため、"
    "履歴はありません。",
    "This configuration is in no file and was not read from an instrument, so it has no "
    "history."};
constexpr BiText kNoVersions{"%1 の版はまだ記録されていません。",
                             "No version of %1 has been recorded yet."};
constexpr BiText kHint{"1 つの版を選ぶと現在の構成データと比較し、開き、戻せます。"
                       "2 つの版を選ぶと互いに比較します。F5 で読み直します。",
                       "Select one version to compare the configuration with it, open it or "
                       "restore it; select two to compare them with each other. F5 reads the "
                       "list again."};

constexpr BiText kDifferencesTitle{"版の相違", "Differences between versions"};
constexpr BiText kDifferencesHeading{"%1 から %2 への変更: %3 件", "Changes from %1 to %2: %3"};
constexpr BiText kNoDifferences{"%1 と %2 の構成データは同じです。",
                                "%1 and %2 hold the same configuration."};
constexpr BiText kCode{"ラベル", "Label"};
constexpr BiText kItem{"項目", "Item"};

// Column order of the versions table; ColumnCount gives the number of columns and stays last.
enum Column { When, What, Note, Who, Changes, ColumnCount };

QString Qs(const std::string& text)
{
    return QString::fromStdString(text);
}

QString Fill(const BiText& text, const QString& a)
{
    return Tr(text).arg(a);
}

// "Ann <ann@host>" shows as "Ann"; the whole signature is the cell's tip.
QString AuthorName(const std::string& author)
{
    const QString all = Qs(author);
    const qsizetype mail = all.indexOf(QStringLiteral(" <"));
    // Requiring mail > 0 keeps a signature that begins with " <" whole. For "Ann <ann@host>" the
    // index is 3, and the result is "Ann".
    return mail > 0 ? all.left(mail) : all;
}

QTableWidgetItem* Cell(const QString& text, const QString& tip = {})
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // With no tip given, the tooltip repeats the text, so a cell cut short by its column can still
    // be read in full.
    item->setToolTip(tip.isEmpty() ? text : tip);
    return item;
}

// The list's size: wide enough for its columns where the screen allows, never larger than the
// screen.
QSize Bounded(QSize wanted, const QWidget* near)
{
    if (const QScreen* screen = near ? near->screen() : QGuiApplication::primaryScreen())
        wanted = wanted.boundedTo(screen->availableGeometry().size() * 9 / 10);
    return wanted;
}

// Rows as high as a line of text, as the data sheet's.
void Compact(QTableWidget* table)
{
    table->verticalHeader()->hide();
    // A minimum of 1 lets rows be as low as the line height plus 6 pixels, as set on the next
    // line.
    table->verticalHeader()->setMinimumSectionSize(1);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
}

// Two versions against each other: the rows of CompareConfigurations(older, newer), the older's
// values on the left.
class VersionDifferences : public QDialog {
public:
    VersionDifferences(const QString& older, const QString& newer,
                       const std::vector<DifferenceRow>& rows, QWidget* parent)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("versionDifferencesDialog"));
        // The window deletes itself when it is closed, so VersionsDialog only ever closes it and
        // never deletes it directly.
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(Tr(kDifferencesTitle));
        auto* layout = new QVBoxLayout(this);
        auto* heading =
            new QLabel(rows.empty() ? Tr(kNoDifferences).arg(older, newer)
                                    : Tr(kDifferencesHeading).arg(older, newer).arg(rows.size()),
                       this);
        heading->setObjectName(QStringLiteral("differencesHeading"));
        heading->setTextFormat(Qt::PlainText);
        layout->addWidget(heading); // one line: the window is made wide enough for it

        // One row per difference, in four columns: label, item, then the older and newer values.
        auto* table = new QTableWidget(static_cast<int>(rows.size()), 4, this);
        table->setObjectName(QStringLiteral("versionDifferencesTable"));
        // A version's name on two lines keeps its column as narrow as its values allow.
        const auto twoLines = [](QString name) {
            if (const qsizetype space = name.indexOf(' '); space > 0)
                name[space] = '\n'; // the id over the date
            return name;
        };
        table->setHorizontalHeaderLabels({Tr(kCode), Tr(kItem), twoLines(older), twoLines(newer)});
        Compact(table);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setWordWrap(false);
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            const DifferenceRow& row = rows[static_cast<std::size_t>(r)];
            int column = 0;
            // The four strings of a row fill columns 0 to 3 in turn, with ours (the older version)
            // to the left of theirs (the newer).
            for (const std::string* text : {&row.code, &row.name, &row.ours, &row.theirs})
                table->setItem(r, column++, Cell(Qs(*text)));
        }
        // Columns are first sized to their text; the last one then stretches over any width the
        // window adds.
        table->resizeColumnsToContents();
        table->horizontalHeader()->setStretchLastSection(true);
        layout->addWidget(table, 1);

        auto* buttons = new QDialogButtonBox(this);
        buttons->addButton(Tr(kClose), QDialogButtonBox::RejectRole);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);

        int width = 2 * table->frameWidth() + 48; // the frame, a scroll bar and the margins
        for (int column = 0; column < table->columnCount(); ++column)
            width += table->columnWidth(column);
        const QMargins margins = layout->contentsMargins();
        // The window is at least as wide as the heading's line plus the layout margins, so the
        // heading is never cut off.
        width = std::max(width, heading->sizeHint().width() + margins.left() + margins.right());
        // The height is 420 and the width at least 480 before Bounded caps both to the screen.
        resize(Bounded(QSize(std::max(width, 480), 420), parent));
    }
};

} // namespace

// keepOrSaveChanges is asked before a version replaces the open configuration. A false answer from
// it stops the step, and an empty function lets every step go on.
VersionsDialog::VersionsDialog(TCore& core, std::function<bool()> keepOrSaveChanges,
                               QWidget* parent)
    : QDialog(parent), m_core(core), m_keepOrSaveChanges(std::move(keepOrSaveChanges))
{
    setObjectName(QStringLiteral("versionsDialog"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("versionsHeading"));
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_heading);

    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("versionsTable"));
    m_table->setHorizontalHeaderLabels({Tr(kWhen), Tr(kWhat), Tr(kNote), Tr(kWho), Tr(kChanges)});
    m_table->horizontalHeaderItem(Changes)->setToolTip(Tr(kChangesHint));
    Compact(m_table);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Any number of rows can be selected, but the buttons act only on one or two (see
    // refreshButtons).
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setWordWrap(false);
    m_table->setTabKeyNavigation(false); // Tab goes on to the buttons
    QHeaderView* header = m_table->horizontalHeader();
    // Every column fits its contents except Note, which takes the width that remains.
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(Note, QHeaderView::Stretch);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("versionsMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->setFrameShape(QFrame::StyledPanel);
    m_message->setMargin(12);
    // The stack shows either the table or the message label. While the message is in front,
    // selectedRows treats every row as unselected.
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(m_table);
    m_stack->addWidget(m_message);
    layout->addWidget(m_stack, 1);

    auto* hint = new QLabel(Tr(kHint), this);
    hint->setWordWrap(true);
    hint->setEnabled(false); // a quiet line under the list
    layout->addWidget(hint);

    m_compare = new QPushButton(Tr(kCompare), this);
    m_compare->setObjectName(QStringLiteral("compareButton"));
    m_compare->setDefault(true); // Enter in the list does what a double click does
    m_open = new QPushButton(Tr(kOpen), this);
    m_open->setObjectName(QStringLiteral("openButton"));
    m_restore = new QPushButton(Tr(kRestore), this);
    m_restore->setObjectName(QStringLiteral("restoreButton"));
    auto* close = new QPushButton(Tr(kClose), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_compare);
    buttons->addWidget(m_open);
    buttons->addWidget(m_restore);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(m_compare, &QPushButton::clicked, this, &VersionsDialog::compareSelected);
    connect(m_open, &QPushButton::clicked, this, &VersionsDialog::openSelected);
    connect(m_restore, &QPushButton::clicked, this, &VersionsDialog::restoreSelected);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // A double click compares only when exactly one row is selected, the same case in which Enter
    // triggers the default Compare button.
    connect(m_table, &QTableWidget::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && selectedRows().size() == 1)
            compareSelected();
    });
    // The button state follows the selection. reload blocks these signals while it rebuilds the
    // table and then calls refreshButtons itself.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &VersionsDialog::refreshButtons);
    auto* refresh = new QShortcut(this);
    refresh->setKeys(StandardKeys(QKeySequence::Refresh, Qt::Key_F5));
    connect(refresh, &QShortcut::activated, this, &VersionsDialog::reload);

    // A save changes the file's name or clears the modified flag before it records its version,
    // so the list is read once the save is over.
    connect(&core, &TCore::fileNameChanged, this, &VersionsDialog::reloadSoon);
    connect(&core, &TCore::modifiedChanged, this, &VersionsDialog::reloadSoon);
    // A version recorded (a save, a read, a write) is the last thing its operation does: the
    // list is read again at once. Another history or folder: once things settle.
    connect(&core, &TCore::versionRecorded, this, [this] {
        if (isVisible())
            reload();
    });
    connect(&core, &TCore::versionHistoryChanged, this, &VersionsDialog::reloadSoon);

    // This title holds until the first reload, which sets it again from the listed path.
    setWindowTitle(Fill(kTitle, Qs(core.currentFileName())));
    resize(Bounded(QSize(760, 400), parent));
    // With no rows yet, the compare, open and restore buttons all start disabled.
    refreshButtons();
}

std::string VersionsDialog::listedPath() const
{
    return m_core.versionsPath();
}

void VersionsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each showing reads the list afresh, because reloadSoon and the versionRecorded handler
    // ignore changes while the dialog is hidden.
    reload();
}

void VersionsDialog::reloadSoon()
{
    // Calls while the dialog is hidden are dropped, and calls while a reload is pending merge into
    // that reload, so several signals from one save cause a single reload.
    if (!isVisible() || m_reloadPending)
        return;
    m_reloadPending = true;
    QTimer::singleShot(0, this, [this] {
        // A direct reload in the meantime clears the flag, so the queued call then does nothing.
        if (m_reloadPending)
            reload();
    });
}

void VersionsDialog::showMessage(const QString& text)
{
    // Clearing m_versions and the rows together keeps every table row a valid index into
    // m_versions; with no rows, the buttons are disabled.
    m_versions.clear();
    m_table->setRowCount(0);
    m_message->setText(text);
    m_stack->setCurrentWidget(m_message);
    refreshButtons();
}

void VersionsDialog::reload()
{
    m_reloadPending = false;
    // Selected versions are remembered by id rather than by row, because a new version pushes the
    // older ones down: the version on row 0 before a save is on row 1 after it.
    QSet<QString> selected;
    // This must run before m_versions is replaced, because selectedRows indexes the old list.
    for (int row : selectedRows())
        selected.insert(Qs(m_versions[static_cast<std::size_t>(row)].id));

    m_path = listedPath();
    // A history tied to the open file is labelled with the file's path. Otherwise the listed path
    // belongs to an instrument and is shown through InstrumentPathLabel.
    const bool ofFile = !m_core.historyPathOfFile().empty();
    const QString path = Qs(m_path);
    const QString what = ofFile ? Qs(m_core.currentFilePath()) : Qs(InstrumentPathLabel(m_path));
    // The title names the open file or, for an instrument's history, the base name of the listed
    // path without any suffix.
    const QString name = ofFile || m_path.empty() ? Qs(m_core.currentFileName())
                                                  : QFileInfo(path).completeBaseName();
    setWindowTitle(Fill(kTitle, name));
    m_heading->setText(m_path.empty() ? QString()
                                      : Fill(ofFile ? kFileHeading : kInstrumentHeading, what));
    m_heading->setVisible(!m_path.empty());

    ConfigurationHistory* history = m_core.versionHistory();
    // The checks run in order: no history or history turned off, no path to list, a failed read,
    // then no versions. Each of these shows its message instead of the table.
    if (!history || !history->enabled())
        return showMessage(Tr(kNoHistoryKept));
    if (m_path.empty())
        return showMessage(Tr(kNothingToList));
    HistoryStatus status;
    std::vector<HistoryVersion> versions = history->versions(m_path, m_core.definitions(), &status);
    if (!status.ok)
        return showMessage(Qs(status.reason));
    if (versions.empty())
        return showMessage(Fill(kNoVersions, what));

    m_versions = std::move(versions);
    const Language lang = DisplayLanguage();
    // Selection signals stay blocked until the function returns, so neither the rebuild nor the
    // reselection calls refreshButtons before the explicit call at the end.
    const QSignalBlocker quiet(m_table->selectionModel());
    m_table->clearSelection();
    m_table->setRowCount(static_cast<int>(m_versions.size()));
    for (int row = 0; row < static_cast<int>(m_versions.size()); ++row) {
        const HistoryVersion& v = m_versions[static_cast<std::size_t>(row)];
        m_table->setItem(
            row, When,
            Cell(DateText(v.time.toLocalTime(), lang, TimeDetail::Seconds), Qs(v.shortId())));
        // A commit some other program made says what it is in its subject.
        const QString event =
            v.event == HistoryEvent::Other ? Qs(v.subject) : Qs(HistoryEventText(v.event, lang));
        m_table->setItem(row, What, Cell(event, Qs(v.subject)));
        QString note = Qs(v.note);
        // Line breaks in a note become spaces so each row stays on one line; the tooltip keeps the
        // note as it was written.
        m_table->setItem(row, Note, Cell(note.replace('\n', ' '), Qs(v.note)));
        m_table->setItem(row, Who, Cell(AuthorName(v.author), Qs(v.author)));
        auto* changes =
            Cell(v.changes < 0 ? QString() : QString::number(v.changes), Tr(kChangesHint));
        changes->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_table->setItem(row, Changes, changes);
    }
    // The versions selected before stay selected; otherwise the newest is.
    int current = -1;
    // Every remembered id that is still present is selected again, and the topmost of them becomes
    // the current row.
    for (int row = 0; row < m_table->rowCount(); ++row)
        if (selected.contains(Qs(m_versions[static_cast<std::size_t>(row)].id))) {
            m_table->selectionModel()->select(m_table->model()->index(row, 0),
                                              QItemSelectionModel::Select |
                                                  QItemSelectionModel::Rows);
            if (current < 0)
                current = row;
        }
    // When no remembered id is left, row 0, the newest version, is selected and made current.
    if (current < 0) {
        current = 0;
        m_table->selectRow(0);
    }
    // NoUpdate moves the cursor to the current row without changing the selection just made.
    m_table->selectionModel()->setCurrentIndex(m_table->model()->index(current, 0),
                                               QItemSelectionModel::NoUpdate);
    m_stack->setCurrentWidget(m_table);
    refreshButtons();
}

std::vector<int> VersionsDialog::selectedRows() const
{
    std::vector<int> rows;
    // While the message is shown, nothing counts as selected, even if the selection model still
    // holds indexes.
    if (m_stack->currentWidget() != m_table)
        return rows;
    // Rows outside m_versions are skipped, so callers can index it directly.
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        if (index.row() >= 0 && index.row() < static_cast<int>(m_versions.size()))
            rows.push_back(index.row());
    // Sorted in ascending order, so rows[0] is the topmost and newest selected version.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void VersionsDialog::refreshButtons()
{
    const std::size_t count = selectedRows().size();
    m_compare->setEnabled(count == 1 || count == 2);
    // Two selected rows change the button's text to comparing them with each other; zero rows, or
    // three and more, disable it.
    m_compare->setText(Tr(count == 2 ? kCompareTwo : kCompare));
    m_open->setEnabled(count == 1);
    m_restore->setEnabled(count == 1);
}

QString VersionsDialog::versionName(int row) const
{
    const HistoryVersion& v = m_versions[static_cast<std::size_t>(row)];
    // The name is the short id, a space, then the local time to the second; VersionDifferences
    // breaks it into two lines at that first space.
    return Qs(v.shortId()) + ' ' +
           DateText(v.time.toLocalTime(), DisplayLanguage(), TimeDetail::Seconds);
}

std::optional<ConfigImage> VersionsDialog::configurationAt(int row)
{
    ConfigurationHistory* history = m_core.versionHistory();
    HistoryStatus status;
    std::optional<ProjectBytes> bytes;
    if (history)
        bytes = history->projectAt(m_path, m_versions[static_cast<std::size_t>(row)].id, &status);
    if (!bytes) {
        // A failed read shows the status's reason in a message box and gives nothing back, so
        // every caller simply returns.
        ShowPlainMessage(this, Qs(status.reason), QStringLiteral("versionError"));
        return std::nullopt;
    }
    ConfigImage image;
    // The stored bytes are turned back into a configuration image that can be compared, opened or
    // restored.
    FromProjectBytes(image, *bytes);
    return image;
}

void VersionsDialog::compareSelected()
{
    const std::vector<int> rows = selectedRows();
    if (rows.size() == 1) {
        const std::optional<ConfigImage> version = configurationAt(rows[0]);
        if (!version)
            return;
        // The current configuration is compared with this version, which is labelled with its
        // name.
        m_core.compareWith(*version, versionName(rows[0]).toStdString());
        // The sheet shows the differences: the list makes way for it, so that the sheet and its
        // panel are in front and its keys work (F8 to the next difference). File > History...
        // brings the list back as it was.
        hide();
        if (QWidget* sheet = parentWidget() ? parentWidget()->window() : nullptr) {
            sheet->raise();
            sheet->activateWindow();
        }
        return;
    }
    if (rows.size() != 2)
        return;
    // The list is newest first: the lower row is the older version.
    const int older = rows[1], newer = rows[0];
    const std::optional<ConfigImage> before = configurationAt(older);
    // The newer version is read only if the older one was read, so a failure shows one message
    // rather than two.
    const std::optional<ConfigImage> after = before ? configurationAt(newer) : std::nullopt;
    if (!after)
        return;
    const Language lang = DisplayLanguage();
    const ConfigurationDiff diff =
        CompareConfigurations(*before, *after, m_core.definitions(), lang);
    // Only one differences window is kept: an open one is closed, which deletes it, before the
    // next is made.
    if (m_differences)
        m_differences->close();
    m_differences = new VersionDifferences(versionName(older), versionName(newer),
                                           DifferenceRows(diff, lang), this);
    // Centres the new window over this dialog.
    m_differences->move(geometry().center() - m_differences->rect().center());
    m_differences->show();
    m_differences->raise();
    m_differences->activateWindow();
}

void VersionsDialog::openSelected()
{
    const std::vector<int> rows = selectedRows();
    if (rows.size() != 1)
        return;
    // Everything the step needs is taken before the question, whose save reads the list again.
    const std::optional<ConfigImage> version = configurationAt(rows[0]);
    if (!version)
        return;
    const QString step =
        Fill(kOpenStep, Qs(m_versions[static_cast<std::size_t>(rows[0])].shortId()));
    // A false answer stops here, with nothing opened; an empty function asks nothing.
    if (m_keepOrSaveChanges && !m_keepOrSaveChanges())
        return;
    // The version opens as a new untitled configuration, with the step text describing it.
    m_core.openAsUntitled(*version, step.toStdString());
}

void VersionsDialog::restoreSelected()
{
    const std::vector<int> rows = selectedRows();
    if (rows.size() != 1)
        return;
    // Restoring asks no keep-or-save question and passes the version and its step text straight to
    // TCore; a failed read has already shown its message.
    if (const std::optional<ConfigImage> version = configurationAt(rows[0]))
        m_core.restoreVersion(
            *version,
            Fill(kRestoreStep, Qs(m_versions[static_cast<std::size_t>(rows[0])].shortId()))
                .toStdString());
}

} // namespace vk6
