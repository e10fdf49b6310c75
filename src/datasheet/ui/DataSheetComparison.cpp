/*
 * Builds the Compare menu and a bottom dock listing the differences, and connects both to the
 * core, which holds what is compared. The compare commands hand the core a loaded file or the
 * start-up image, or ask it to compare with the saved file; the instrument command only emits a
 * signal. The core's comparisonChanged then drives refresh, which rebuilds the list, enables the
 * commands that need a comparison, and shows or hides the dock. Navigation goes through the
 * CellCursor: step walks the sorted differing cells from the cursor's cell, and a chosen list row
 * goes to its cell or asks for the design sheet.
 */
#include "datasheet/ui/DataSheetComparison.h"

#include "datasheet/ui/CellCursor.h"
#include "document/ConfigurationPatch.h"
#include "document/UCore.h"
#include "model/AtomicFile.h"
#include "model/DisplayLanguage.h"
#include "model/NativePath.h"
#include "model/ProjectFile.h"
#include "uikit/FileDialogs.h"
#include "uikit/FileMessages.h"
#include "uikit/UiText.h"
#include "units/UnitDiff.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>

#include <algorithm>
#include <tuple>
#include <vector>

namespace vk6 {
namespace {

constexpr BiText kMenu{"比較(&M)", "Co&mpare"};
constexpr BiText kFile{"ファイルと比較(&F)...", "Compare with &file..."};
constexpr BiText kInstrument{"機器と比較(&I)...", "Compare with &instrument..."};
constexpr BiText kDefaults{"初期値と比較(&D)", "Compare with &defaults"};
constexpr BiText kNext{"次の相違(&N)", "&Next difference"};
constexpr BiText kPrevious{"前の相違(&P)", "&Previous difference"};
constexpr BiText kSaved{"保存ファイルと比較(&S)", "Compare with &saved file"};
constexpr BiText kTake{"相手の値を採用(&T)", "&Take the other value"};
constexpr BiText kEnd{"比較を終了(&E)", "&End comparison"};
// S is Compare with saved file's.
constexpr BiText kSaveDifferences{"差分を保存(&A)...", "Save differences &as..."};
constexpr BiText kSaveDifferencesTitle{"差分を保存", "Save differences"};
constexpr BiText kSaveDifferencesHint{
    "相違をパッチファイルに保存します (編集 > 変更をファイルから適用 "
    "で比較相手と同じ構成になります)",
    "Saves the differences as a patch file (Edit > Apply changes from file makes a configuration "
    "the one compared with)"};
constexpr BiText kTextFilter{"テキストファイル (*.txt)", "Text files (*.txt)"};
constexpr BiText kPanel{"相違", "Differences"};
constexpr BiText kPanelTitle{"相違: %1 (%2件)", "Differences from %1 (%2)"};
constexpr BiText kDefaultsLabel{"初期値", "defaults"};
constexpr BiText kNone{"相違はありません", "No differences"};

// Roles of a list row: the cell it goes to (category 0 for a unit difference).
constexpr int kCategoryRole = Qt::UserRole;
constexpr int kInstanceRole = Qt::UserRole + 1;
constexpr int kItemRole = Qt::UserRole + 2;

} // namespace

DataSheetComparison::DataSheetComparison(TCore& core, QMainWindow* window, CellCursor& cursor)
    : QObject(window), m_core(core), m_window(window), m_cursor(cursor)
{
    m_menu = new QMenu(Tr(kMenu), window);
    m_menu->setObjectName("compareMenu");
    m_file = m_menu->addAction(Tr(kFile));
    m_instrument = m_menu->addAction(Tr(kInstrument));
    m_defaults = m_menu->addAction(Tr(kDefaults));
    m_saved = m_menu->addAction(Tr(kSaved));
    m_saved->setObjectName("compareSavedAction");
    m_menu->addSeparator();
    m_next = m_menu->addAction(Tr(kNext));
    // F8 and Shift+F8 step forward and back through the differing cells.
    m_next->setShortcut(Qt::Key_F8);
    m_previous = m_menu->addAction(Tr(kPrevious));
    m_previous->setShortcut(Qt::SHIFT | Qt::Key_F8);
    m_take = m_menu->addAction(Tr(kTake));
    m_saveDifferences = m_menu->addAction(Tr(kSaveDifferences));
    m_saveDifferences->setObjectName("saveDifferencesAction");
    m_saveDifferences->setStatusTip(Tr(kSaveDifferencesHint));
    m_end = m_menu->addAction(Tr(kEnd));

    m_panel = new QDockWidget(Tr(kPanel), window);
    m_panel->setObjectName("differencesPanel");
    m_panel->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    m_list = new QListWidget(m_panel);
    m_list->setObjectName("differences");
    // With ActionsContextMenu, a right-click on the list shows just the actions added to it: Save
    // differences and End comparison.
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_list->addAction(m_saveDifferences);
    m_list->addAction(m_end);
    m_panel->setWidget(m_list);
    window->addDockWidget(Qt::BottomDockWidgetArea, m_panel);
    // Hidden until refresh finds a comparison.
    m_panel->hide();

    connect(m_file, &QAction::triggered, this, [this] {
        // The dialog opens in the current file's folder, titled with the menu text without its
        // "...". A cancelled dialog gives an empty path and nothing is compared.
        const QString path = AskOpenFileName(
            m_window, Tr(kFile).remove("..."),
            QFileInfo(QString::fromStdString(m_core.currentFilePath())).absolutePath(),
            Tr({"VK6ファイル (*.VK6 *.vk6)", "VK6 files (*.VK6 *.vk6)"}));
        if (!path.isEmpty())
            compareWithFile(path);
    });
    // Reading the instrument is left to whoever handles this signal.
    connect(m_instrument, &QAction::triggered, this,
            &DataSheetComparison::compareInstrumentRequested);
    connect(m_defaults, &QAction::triggered, this, &DataSheetComparison::compareWithDefaults);
    connect(m_saved, &QAction::triggered, this, [this] { m_core.compareWithSaved(); });
    connect(m_next, &QAction::triggered, this, [this] { step(true); });
    connect(m_previous, &QAction::triggered, this, [this] { step(false); });
    // Does nothing when the cursor is on no parameter.
    connect(m_take, &QAction::triggered, this, [this] {
        int category = 0, instance = 0, item = 0;
        if (m_cursor.currentCell(category, instance, item))
            m_core.takeOtherValue(category, instance, item);
    });
    connect(m_end, &QAction::triggered, this, [this] { m_core.endComparison(); });
    // A dialog object is built here, not a static helper, so that a label stating the direction of
    // the patch can be put into its layout.
    connect(m_saveDifferences, &QAction::triggered, this, [this] {
        QFileDialog dialog(m_window, Tr(kSaveDifferencesTitle));
        PrepareFileDialog(dialog);
        dialog.setObjectName("saveDifferencesDialog");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(Tr(kTextFilter));
        dialog.setDefaultSuffix("txt");
        // Which way the lines go, under the file name.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            auto* direction = new QLabel(QString::fromStdString(differencesDirection()), &dialog);
            direction->setObjectName("differencesDirection");
            direction->setWordWrap(true);
            // The label takes a new row under all existing ones and spans every column.
            grid->addWidget(direction, grid->rowCount(), 0, 1, grid->columnCount());
            // Within the screen, so that the line under the buttons is seen.
            if (const QScreen* screen = m_window->screen())
                dialog.resize(dialog.sizeHint().boundedTo(screen->availableGeometry().size()));
        }
        // The offered name sits beside the configuration's file.
        const QFileInfo offered(defaultDifferencesPath());
        dialog.setDirectory(offered.absolutePath());
        dialog.selectFile(offered.fileName());
        // Only the first selected file is written.
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            saveDifferences(dialog.selectedFiles().constFirst());
    });
    // Activation (Enter or double-click) and a single click both go to the row's cell.
    connect(m_list, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* row) { goToRow(m_list->row(row)); });
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* row) { goToRow(m_list->row(row)); });
    // Every change to the core's comparison rebuilds the panel. The direct call sets the start
    // state: commands disabled and the panel hidden while nothing is compared.
    connect(&core, &TCore::comparisonChanged, this, &DataSheetComparison::refresh);
    refresh();
}

bool DataSheetComparison::compareWithFile(const QString& path)
{
    ConfigImage other;
    // On a load failure the error is shown and the core's comparison stays as it was.
    if (const FileStatus loaded = LoadProject(other, ToNativePath(path)); !loaded) {
        ShowFileError(m_window, loaded);
        return false;
    }
    // The label is the file name alone; for example, a path ending in "/plant/a.vk6" is labelled
    // "a.vk6".
    m_core.compareWith(other, QFileInfo(path).fileName().toStdString());
    return true;
}

QString DataSheetComparison::defaultDifferencesPath() const
{
    const QFileInfo file(FromNativePath(m_core.currentFilePath()));
    // With no current file, the process's working directory is used.
    const QString folder =
        m_core.currentFilePath().empty() ? QDir::currentPath() : file.absolutePath();
    // completeBaseName drops only the last suffix, so "plant.v2.vk6" gives
    // "plant.v2-differences.txt".
    const QString name =
        QFileInfo(QString::fromStdString(m_core.currentFileName())).completeBaseName();
    return QDir(folder).filePath(name + "-differences.txt");
}

bool DataSheetComparison::saveDifferences(const QString& path)
{
    const TCore::Comparison* comparison = m_core.comparison();
    // With nothing compared, nothing is written and no error is shown.
    if (!comparison)
        return false;
    // The comparison is the image (ours) against the other (theirs): each line's last value is
    // the other's, so the file takes the configuration to the one compared with, as its first
    // line says.
    std::string text =
        PatchDirectionComment(m_core.currentFileName(), comparison->label, DisplayLanguage());
    // The difference lines follow the direction comment, each ending in a newline.
    for (const std::string& line : DiffLines(comparison->diff))
        text += line + '\n';
    if (const FileStatus written =
            WriteFileAtomically(ToNativePath(path), text.data(), text.size());
        !written) {
        ShowFileError(m_window, written);
        return false;
    }
    return true;
}

std::string DataSheetComparison::differencesDirection() const
{
    const TCore::Comparison* comparison = m_core.comparison();
    // Without a comparison, the other side's label is empty.
    return PatchDirectionText(m_core.currentFileName(), comparison ? comparison->label : "",
                              DisplayLanguage());
}

void DataSheetComparison::compareWithDefaults()
{
    ConfigImage defaults;
    // The start-up image becomes the other side, labelled in the display language.
    MakeStartupImage(defaults);
    m_core.compareWith(defaults, Tr(kDefaultsLabel).toStdString());
}

bool DataSheetComparison::differs(int category, int instance, int item) const
{
    const TCore::Comparison* comparison = m_core.comparison();
    // False whenever nothing is compared.
    return comparison && FindDifference(comparison->diff.parameters, category, instance, item);
}

bool DataSheetComparison::step(bool forward)
{
    const TCore::Comparison* comparison = m_core.comparison();
    // Nothing is compared, or only the unit program differs: there is no cell to go to.
    if (!comparison || comparison->diff.parameters.empty())
        return false;
    // The cells in the order the data sheet reads them: category, row (item), column (instance).
    std::vector<std::tuple<int, int, int>> cells;
    // Tuples hold (category, item, instance), so sorting gives the data sheet's reading order; for
    // example, (3,5,1) comes before (3,5,2), which comes before (3,6,1).
    for (const ParameterDifference& p : comparison->diff.parameters)
        cells.emplace_back(p.category, p.item, p.instance);
    std::sort(cells.begin(), cells.end());
    int category = 0, instance = 0, item = 0;
    // The returned bool is not checked; the three values are used as they stand after the call.
    m_cursor.currentCell(category, instance, item);
    const std::tuple here(category, item, instance);
    // Forward takes the first cell strictly after here, so the current cell is skipped. Backward
    // takes the first cell not before here, then steps back one. With cells (2,1,1), (2,3,1),
    // (4,0,2) and here (2,3,1), forward gives (4,0,2) and backward gives (2,1,1).
    auto it = forward ? std::upper_bound(cells.begin(), cells.end(), here)
                      : std::lower_bound(cells.begin(), cells.end(), here);
    if (forward && it == cells.end())
        it = cells.begin(); // around from the last to the first
    // Stepping back from the first cell, or from before it, wraps to the last.
    if (!forward)
        it = it == cells.begin() ? cells.end() - 1 : it - 1;
    const auto [c, n, i] = *it;
    // The tuple keeps item before instance, so the two are swapped back for goToCell.
    m_cursor.goToCell(c, i, n);
    return true;
}

void DataSheetComparison::refresh()
{
    const TCore::Comparison* comparison = m_core.comparison();
    m_list->clear();
    // The four compare commands stay enabled at all times; only these need a comparison.
    for (QAction* action : {m_next, m_previous, m_take, m_saveDifferences, m_end})
        action->setEnabled(comparison != nullptr);
    if (!comparison) {
        m_panel->hide();
        return;
    }
    const ConfigurationDiff& diff = comparison->diff;
    const std::vector<DifferenceRow> rows = DifferenceRows(diff, DisplayLanguage());
    // Row k is paired with diff.parameters[k] by position. Rows past the parameter count are
    // treated as unit differences and get category 0.
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const DifferenceRow& r = rows[k];
        // The text reads "code  name:  ours  →  theirs".
        auto* row = new QListWidgetItem(
            QString::fromStdString(r.code + "  " + r.name + ":  " + r.ours + "  →  " + r.theirs),
            m_list);
        if (k >= diff.parameters.size()) {
            row->setData(kCategoryRole, 0);
            continue;
        }
        const ParameterDifference& p = diff.parameters[k];
        row->setData(kCategoryRole, p.category);
        row->setData(kInstanceRole, p.instance);
        row->setData(kItemRole, p.item);
    }
    // The "No differences" row gets no category role, so goToRow ignores it.
    if (m_list->count() == 0)
        new QListWidgetItem(Tr(kNone), m_list);
    // The title counts parameter and unit differences together.
    const int count = static_cast<int>(diff.parameters.size() + diff.units.size());
    m_panel->setWindowTitle(
        Tr(kPanelTitle).arg(QString::fromStdString(comparison->label)).arg(count));
    m_panel->show();
}

void DataSheetComparison::goToRow(int index)
{
    const QListWidgetItem* row = m_list->item(index);
    // An out-of-range index or a row without a category role does nothing.
    if (!row || !row->data(kCategoryRole).isValid())
        return;
    const int category = row->data(kCategoryRole).toInt();
    // Category 0 marks a unit difference, which has no cell in the data sheet.
    if (category == 0) {
        emit showDesignSheetRequested(); // a unit: the design sheet frames it
        return;
    }
    m_cursor.goToCell(category, row->data(kInstanceRole).toInt(), row->data(kItemRole).toInt());
}

} // namespace vk6
