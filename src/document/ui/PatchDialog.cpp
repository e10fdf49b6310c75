/*
 * Shows a patch file line by line against the current configuration and lets the user choose which
 * lines to apply. The constructor parses the patch and applies every line once to the
 * configuration taken at opening (m_start), which decides which rows can be ticked. It builds
 * PatchLinesModel rows from the parsed lines and from the unreadable ones. Each tick change,
 * whether a click through setData or Space through toggleSelected, calls recompute. recompute
 * applies only the ticked lines to m_start again, sets each row accepted, rejected or left out,
 * and rebuilds m_preview. apply hands m_preview to TCore::restoreVersion as one history step. The
 * dialog writes into the model's rows vector directly and then asks the view to redraw.
 */
#include "document/ui/PatchDialog.h"

#include "document/ConfigurationPatch.h"
#include "document/UCore.h"
#include "model/DisplayLanguage.h"
#include "uikit/UiText.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace vk6 {
namespace {

constexpr BiText kTitle{"変更をファイルから適用 - %1", "Apply changes from file - %1"};
constexpr BiText kStep{"変更をファイルから適用", "Apply changes from file"};
constexpr BiText kHeading{"ファイル %1 の各行と、現在の構成データに適用した結果:",
                          "The lines of %1 and what they give in the current configuration:"};
constexpr BiText kHint{"チェックした行だけを適用します。Space でチェックを切り替えます。",
                       "Only the ticked lines are applied. Space ticks or unticks the selected "
                       "lines."};
constexpr BiText kDetail{"行 %1: %2", "Line %1: %2"};
constexpr BiText kLine{"行", "Line"};
constexpr BiText kText{"内容", "Text"};
constexpr BiText kStatus{"状態", "Status"};
constexpr BiText kAccepted{"適用します", "Accepted"};
constexpr BiText kLeftOut{"適用しません (チェックなし)", "Left out (not ticked)"};
constexpr BiText kSummary{"受け付け %1 行、拒否 %2 行", "%1 accepted, %2 rejected"};
constexpr BiText kSummaryLeftOut{"、適用しない行 %1 行", ", %1 left out"};
constexpr BiText kApply{"適用(&A)", "&Apply"};
constexpr BiText kCancel{"キャンセル", "Cancel"};

// "1 line" / "2 lines" in English; Japanese counts need no plural.
QString Lines(qsizetype count)
{
    if (DisplayLanguage() == Language::Japanese)
        return QString::number(count);
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" line") : QStringLiteral(" lines"));
}

// The line's fields as the list shows them: trimmed, a bar between two (a name has blanks of its
// own). The tip shows the line as it stands.
QString Shown(const std::string& line)
{
    // Example: "name a \t 5" shows as "name a  |  5".
    QStringList fields = QString::fromStdString(line).split(u'\t');
    for (QString& field : fields)
        field = field.trimmed();
    return fields.join(QStringLiteral("  |  "));
}

// A line cut short keeps its beginning and its end: what it names and the value it gives.
class MiddleElided : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Applies only to the text column, where it replaces the table-wide right elision.
        option->textElideMode = Qt::ElideMiddle;
    }
};

} // namespace

// The rows of the list: every line of the patch that is not blank or a comment, in file order.
class PatchLinesModel : public QAbstractTableModel {
public:
    // Every row starts as Rejected. recompute overwrites the state of each tickable row.
    // Unreadable rows are never tickable, so they stay Rejected.
    enum class State { Accepted, Rejected, LeftOut };
    struct Row {
        // The line's number in the file: rows are sorted by it, and rejection reasons are matched
        // to rows by it.
        int number = 0;
        std::string text;
        int line = -1; // its index among the lines read; -1: a line that could not be read
        // Set once in the constructor from the first pass over all lines; ticks can never make an
        // untickable row tickable.
        bool tickable = false;
        bool ticked = false;
        State state = State::Rejected;
        QString status;
    };

    explicit PatchLinesModel(QObject* parent) : QAbstractTableModel(parent) {}

    // Row::line indexes into this; recompute picks the ticked lines from it.
    std::vector<PatchLine> lines; // the lines read, as ParsePatch gave them
    std::vector<Row> rows;
    // A tick changed by the user (a click or the keyboard on the check box).
    std::function<void()> ticked;

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat table: no index has children.
        return parent.isValid() ? 0 : static_cast<int>(rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : PatchDialog::ColumnCount;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        switch (section) {
        case PatchDialog::LineColumn: return Tr(kLine);
        case PatchDialog::TextColumn: return Tr(kText);
        case PatchDialog::StatusColumn: return Tr(kStatus);
        default: return {};
        }
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const Row& row = rows[static_cast<std::size_t>(index.row())];
        switch (index.column()) {
        case PatchDialog::LineColumn:
            if (role == Qt::DisplayRole)
                return row.number;
            // The tick lives in the line column, beside the number.
            if (role == Qt::CheckStateRole)
                return row.ticked ? Qt::Checked : Qt::Unchecked;
            if (role == Qt::TextAlignmentRole)
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            break;
        case PatchDialog::TextColumn:
            if (role == Qt::DisplayRole)
                return Shown(row.text);
            if (role == Qt::ToolTipRole)
                return QString::fromStdString(row.text);
            break;
        case PatchDialog::StatusColumn:
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
                return row.status;
            // Rejected statuses are dark red and left-out ones use the disabled text colour;
            // accepted ones keep the default colour.
            if (role == Qt::ForegroundRole && row.state == State::Rejected)
                return QColor(176, 0, 0);
            if (role == Qt::ForegroundRole && row.state == State::LeftOut)
                return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
            break;
        default: break;
        }
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        const Row& row = rows[static_cast<std::size_t>(index.row())];
        // A line that cannot be taken has its tick and its text greyed; its reason stays legible.
        Qt::ItemFlags flags = Qt::ItemIsSelectable;
        // Example: for an untickable row, the line and text cells are only selectable, so they
        // draw greyed and the tick ignores clicks. The status cell stays enabled so the reason
        // remains legible. A tickable row is enabled in every column.
        if (row.tickable || index.column() == PatchDialog::StatusColumn)
            flags |= Qt::ItemIsEnabled;
        if (index.column() == PatchDialog::LineColumn)
            flags |= Qt::ItemIsUserCheckable;
        return flags;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::CheckStateRole ||
            index.column() != PatchDialog::LineColumn)
            return false;
        Row& row = rows[static_cast<std::size_t>(index.row())];
        // Even though the column is checkable, an untickable row refuses the change.
        if (!row.tickable)
            return false;
        // Only the one cell is redrawn here; the ticked callback then runs recompute, which
        // redraws the whole table.
        row.ticked = value.value<Qt::CheckState>() == Qt::Checked;
        emit dataChanged(index, index, {Qt::CheckStateRole});
        if (ticked)
            ticked();
        return true;
    }

    // The rows' statuses changed: the whole list is drawn again.
    void refreshAll()
    {
        // With no rows there is no valid range to signal.
        if (!rows.empty())
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
};

// m_start and m_preview both begin as the configuration at opening. Every later pass is measured
// against m_start, so changes to the core made while the dialog is open are not taken into
// account.
PatchDialog::PatchDialog(TCore& core, const std::string& patch, const QString& fileName,
                         QWidget* parent)
    : QDialog(parent), m_core(core), m_start(core.image()), m_preview(core.image())
{
    setObjectName(QStringLiteral("applyPatchDialog"));
    setWindowTitle(Tr(kTitle).arg(fileName));
    setSizeGripEnabled(true);
    // The history step's name: the step text followed by the file name.
    m_step = Tr(kStep) + ' ' + fileName;

    // Every line read against the configuration: those that hold are ticked, the others say why
    // and cannot be ticked.
    const Language lang = DisplayLanguage();
    const ParsedPatch parsed = ParsePatch(patch, lang);
    // all.taken runs parallel to parsed.lines, so all.taken[k] tells whether line k held when
    // every line was applied together.
    const PatchResult all = ApplyPatch(m_start, parsed.lines, core.definitions(), lang);
    // Keyed by line number. If two problems share a number the later one wins, and a rejected line
    // with no recorded reason shows an empty status.
    std::map<int, std::string> reasons;
    for (const PatchProblem& p : all.rejected)
        reasons[p.number] = p.reason;
    m_model = new PatchLinesModel(this);
    std::vector<PatchLinesModel::Row>& rows = m_model->rows;
    for (std::size_t k = 0; k < parsed.lines.size(); ++k) {
        const PatchLine& line = parsed.lines[k];
        PatchLinesModel::Row row;
        row.number = line.number;
        row.text = line.text;
        row.line = static_cast<int>(k);
        // A line that held is both tickable and ticked at first.
        row.tickable = row.ticked = all.taken[k];
        if (!row.tickable)
            row.status = QString::fromStdString(reasons[line.number]);
        rows.push_back(std::move(row));
    }
    // Unreadable lines keep line at -1 and tickable false, so recompute skips them before it could
    // index lines with -1.
    for (const PatchProblem& p : parsed.unreadable) {
        PatchLinesModel::Row row;
        row.number = p.number;
        row.text = p.text;
        row.status = QString::fromStdString(p.reason);
        rows.push_back(std::move(row));
    }
    // Puts unreadable rows in file order among the others; a stable sort keeps rows with equal
    // numbers in the order they were added.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.number < b.number; });
    // Stored so that a row's line index can find its PatchLine.
    m_model->lines = parsed.lines;

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(Tr(kHeading).arg(fileName), this);
    heading->setObjectName(QStringLiteral("patchHeading"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    layout->addWidget(heading);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("patchLines"));
    m_table->setModel(m_model);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setMinimumSectionSize(1);
    // Rows are the font height plus 6 pixels; the minimum of 1 keeps the style from raising that
    // height.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // No text editing, but the check box still toggles, since that is not an edit.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight); // a reason keeps its beginning
    m_table->setItemDelegateForColumn(TextColumn, new MiddleElided(m_table));
    m_table->setTabKeyNavigation(false); // Tab goes on to the buttons
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setHighlightSections(false);
    // Lets eventFilter catch Space before the view handles it.
    m_table->installEventFilter(this);
    layout->addWidget(m_table, 1);

    // The current line's status whole, where the list has to cut it (a narrow screen).
    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("patchLineDetail"));
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setWordWrap(true);
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Reserves two lines, so a status that wraps does not make the layout jump.
    m_detail->setMinimumHeight(2 * m_detail->fontMetrics().lineSpacing());
    m_detail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_detail);

    auto* hint = new QLabel(Tr(kHint), this);
    hint->setWordWrap(true);
    hint->setEnabled(false); // a quiet line under the list
    layout->addWidget(hint);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("patchSummary"));
    m_summary->setTextFormat(Qt::PlainText);
    m_apply = new QPushButton(Tr(kApply), this);
    m_apply->setObjectName(QStringLiteral("applyButton"));
    m_apply->setDefault(true);
    auto* cancel = new QPushButton(Tr(kCancel), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_summary, 1);
    buttons->addWidget(m_apply);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(m_apply, &QPushButton::clicked, this, &PatchDialog::apply);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The callback is set only once the model is built; the first pass is the explicit call below.
    m_model->ticked = [this] { recompute(); };
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &PatchDialog::showDetail);

    // Statuses are final before fitToContents measures the columns.
    recompute();
    fitToContents();
    // Making the first row current fills the detail line at once.
    if (m_model->rowCount() > 0)
        m_table->setCurrentIndex(m_model->index(0, LineColumn));
    m_table->setFocus();
    // Centred on the parent window.
    if (parent)
        move(parent->geometry().center() - rect().center());
}

PatchDialog::~PatchDialog() = default;

void PatchDialog::recompute()
{
    const Language lang = DisplayLanguage();
    // ticked and tickedRows run in parallel, so result.taken[k] maps back to the row at
    // tickedRows[k].
    std::vector<PatchLine> ticked;
    std::vector<PatchLinesModel::Row*> tickedRows;
    for (PatchLinesModel::Row& row : m_model->rows) {
        if (!row.tickable)
            continue;
        if (!row.ticked) {
            row.state = PatchLinesModel::State::LeftOut;
            row.status = Tr(kLeftOut);
            continue;
        }
        // row.line is valid here because tickable rows come only from parsed lines.
        ticked.push_back(m_model->lines[static_cast<std::size_t>(row.line)]);
        tickedRows.push_back(&row);
    }
    // Always reapplied from m_start rather than from the last preview, so unticking a line also
    // undoes what it changed.
    const PatchResult result = ApplyPatch(m_start, ticked, m_core.definitions(), lang);
    std::map<int, std::string> reasons;
    for (const PatchProblem& p : result.rejected)
        reasons[p.number] = p.reason;
    std::vector<PatchLine> holding;
    for (std::size_t k = 0; k < ticked.size(); ++k) {
        PatchLinesModel::Row& row = *tickedRows[k];
        if (result.taken[k]) {
            row.state = PatchLinesModel::State::Accepted;
            row.status = Tr(kAccepted);
            holding.push_back(ticked[k]);
        } else {
            row.state = PatchLinesModel::State::Rejected;
            row.status = QString::fromStdString(reasons[row.number]);
        }
    }
    // A ticked line that no longer holds is left out of what Apply takes, as `vk6 apply --partial`
    // leaves out its rejected lines: the others are applied again without it.
    m_preview = holding.size() == ticked.size()
                    ? result.image
                    : ApplyPatch(m_start, holding, m_core.definitions(), lang).image;
    // This is true when any ticked line holds, even if together they change nothing; apply then
    // closes without adding a step.
    m_anythingToApply = !holding.empty();

    // Counts every row, including unreadable ones, which are Rejected.
    qsizetype accepted = 0, rejected = 0, leftOut = 0;
    for (const PatchLinesModel::Row& row : m_model->rows)
        switch (row.state) {
        case PatchLinesModel::State::Accepted: ++accepted; break;
        case PatchLinesModel::State::Rejected: ++rejected; break;
        case PatchLinesModel::State::LeftOut: ++leftOut; break;
        }
    // Example: 1 accepted, 2 rejected and 1 left out reads "1 line accepted, 2 rejected, 1 left
    // out" in English.
    QString summary = Tr(kSummary).arg(Lines(accepted)).arg(rejected);
    if (leftOut > 0)
        summary += Tr(kSummaryLeftOut).arg(leftOut);
    m_summary->setText(summary);
    m_apply->setEnabled(m_anythingToApply);
    // Any row's status may have changed, not only the one that was ticked.
    m_model->refreshAll();
    // The current row's status may have changed too.
    showDetail();
}

void PatchDialog::showDetail()
{
    const QModelIndex current = m_table->currentIndex();
    if (!current.isValid()) {
        m_detail->clear();
        return;
    }
    const PatchLinesModel::Row& row = m_model->rows[static_cast<std::size_t>(current.row())];
    m_detail->setText(Tr(kDetail).arg(row.number).arg(row.status));
}

void PatchDialog::apply()
{
    // Guards calls from code as well as the button, which is already disabled in this state.
    if (!m_anythingToApply)
        return;
    if (!(m_preview == m_start)) // lines that all hold already change nothing
        m_core.restoreVersion(m_preview, m_step.toStdString());
    accept();
}

// The current row decides the direction. If it is ticked, every selected tickable row is unticked;
// otherwise every selected tickable row is ticked. Untickable rows are skipped, and recompute runs
// only once, and only if something changed.
void PatchDialog::toggleSelected()
{
    const QModelIndex current = m_table->currentIndex();
    if (!current.isValid())
        return;
    // The current row counts even when it is not selected.
    QSet<int> selected{current.row()};
    for (const QModelIndex& index : m_table->selectionModel()->selectedIndexes())
        selected.insert(index.row());
    const bool on = !m_model->rows[static_cast<std::size_t>(current.row())].ticked;
    bool changed = false;
    for (const int r : selected) {
        PatchLinesModel::Row& row = m_model->rows[static_cast<std::size_t>(r)];
        if (row.tickable && row.ticked != on) {
            row.ticked = on;
            changed = true;
        }
    }
    if (changed)
        recompute();
}

// Only Space without modifiers is taken. Returning true keeps the view from also toggling the
// check box or moving the selection.
bool PatchDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Space ticks the selected rows from whichever column the cursor is in (the check box alone
    // would take it only in its own column).
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            toggleSelected();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Sizes the columns to their contents, narrows them if the screen is too narrow, and sizes the
// dialog to the columns and to 8 to 24 rows.
void PatchDialog::fitToContents()
{
    QHeaderView* header = m_table->horizontalHeader();
    m_table->resizeColumnToContents(LineColumn);
    m_table->resizeColumnToContents(TextColumn);
    m_table->resizeColumnToContents(StatusColumn);
    // Where the screen is narrow, the text takes at most three fifths of the list's width and
    // the status the rest; both show the whole of a cut text as its tip.
    const QScreen* screen =
        parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    // Room is 90% of the available screen, or 1200 by 700 when no screen is found.
    const QSize room = screen ? screen->availableGeometry().size() * 9 / 10 : QSize(1200, 700);
    // Width spent outside the columns: two frame widths, a scroll bar and 4 spare pixels.
    const int frame =
        2 * m_table->frameWidth() + m_table->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    const int margins = layout()->contentsMargins().left() + layout()->contentsMargins().right();
    const int available = room.width() - frame - margins;
    const int line = header->sectionSize(LineColumn);
    int text = header->sectionSize(TextColumn);
    int status = header->sectionSize(StatusColumn);
    if (line + text + status > available) {
        text = std::min(text, std::max((available - line) * 3 / 5, available - line - status));
        header->resizeSection(TextColumn, text);
        status = available - line - text;
        header->resizeSection(StatusColumn, status);
    }
    // The dialog is never narrower than 560 pixels.
    const int width = std::max(line + text + status + frame + margins, 560);
    const int rowsHigh =
        m_table->verticalHeader()->defaultSectionSize() * std::clamp(m_model->rowCount(), 8, 24);
    const int height =
        rowsHigh + header->height() + sizeHint().height() - m_table->sizeHint().height();
    // The result is capped to the room computed above.
    resize(QSize(width, height).boundedTo(room));
}

} // namespace vk6
