/*
 * Drives the data sheet window through its widgets: the grid and its fixed code and name overlay,
 * the outline, cell editing, value menus, usage lists, menus and toolbar, undo, close prompts,
 * recent files and exports. Sheet wraps a core with a shown window, plus helpers that type into
 * cells as a user does and find menu actions by caption. DesignSheetView compares a design sheet's
 * exported picture with a fresh render of the same core. Expected contents come from the same
 * builders the window is fed by (BuildDataSheetCategory, HintText, the core's valueMenu), so the
 * checks concern how the window presents them.
 */
#include "app/Application.h"
#include "datasheet/DataSheetTable.h"
#include "datasheet/ui/CellDelegate.h"
#include "datasheet/ui/Unitdatasheet.h"
#include "datasheet/ui/Unitgraph.h"
#include "designsheet/DesignSheetRenderer.h"
#include "designsheet/PictureFile.h"
#include "designsheet/ui/Unitdesignsheet.h"
#include "document/UCore.h"
#include "document/ui/DocumentCommands.h"
#include "document/ui/UsageDialog.h"
#include "model/DisplayLanguage.h"
#include "model/ParameterValues.h"
#include "model/ProjectFile.h"
#include "model/TypeSetting.h"
#include "support/ModalDialogs.h"
#include "support/Parameters.h"
#include "uikit/WindowPlacement.h"
#include "units/ComputationDefinition.h"
#include "units/UnitDerivation.h"
#include "units/UnitEditor.h"
#include "units/UnitRecord.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QUndoView>
#include <QtTest>

#include <functional>
#include <memory>

using namespace vk6;

namespace {

// One data sheet on its own configuration, shown.
struct Sheet {
    // Member order matters: core is built before window, which is given it, and grid and outline
    // are looked up only once window exists.
    TCore core;
    TFormDataSheet window{core};
    // Both are found by object name once, at construction; the pointers stay valid as long as
    // window lives.
    QTableView* grid = window.findChild<QTableView*>("grid");
    QTreeWidget* outline = window.findChild<QTreeWidget*>("outline");

    // The window is shown and exposed before any test acts, since clicks, key events and widget
    // geometry need a mapped window.
    Sheet()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    QAbstractItemModel* model() const { return grid->model(); }
    // Display text of a cell. Columns 0 and 1 are code and name and values start at column 2; row
    // r is item r+1.
    QString text(int row, int column) const
    {
        return model()->index(row, column).data().toString();
    }
    QString title(int column) const
    {
        return model()->headerData(column, Qt::Horizontal).toString();
    }
    QModelIndex cell(int row, int column) const { return model()->index(row, column); }

    // The open cell editor, if any.
    QLineEdit* editor() const
    {
        // Pending deferred deletes are run first, so an editor that a commit or Escape has closed
        // is really gone and not found again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return grid->viewport()->findChild<QLineEdit*>("cellEditor");
    }

    // Types `text` into the cell as a user does: the first key opens the editor, Enter commits.
    void type(const QModelIndex& index, const QString& text)
    {
        // Focus and cursor come first so the first key reaches the grid and opens the editor on
        // that cell; the rest of the text goes to the editor. The text needs at least one
        // character, because text.at(0) is sent as the opening key.
        grid->setFocus();
        grid->setCurrentIndex(index);
        QTest::keyClick(grid, text.at(0).toLatin1());
        QLineEdit* line = editor();
        QVERIFY2(line, "no cell editor opened");
        QTest::keyClicks(line, text.mid(1));
        QTest::keyClick(line, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits through a queued call
    }

    // Looked up on every call: the window builds the menu again after a choice, so an earlier
    // pointer can be stale.
    QMenu* valueMenu() const { return window.findChild<QMenu*>("valueMenu"); }

    // Searches the menu bar's top-level captions, then one level into each menu; captions are
    // compared with their '&' markers, the first match wins, and nullptr means none matched.
    QAction* menuAction(const QString& caption) const
    {
        for (QAction* top : window.menuBar()->actions()) {
            if (top->text() == caption)
                return top;
            if (!top->menu())
                continue;
            for (QAction* action : top->menu()->actions())
                if (action->text() == caption)
                    return action;
        }
        return nullptr;
    }
};

// What the design sheet on the same core shows: its picture (as its export writes it) and its
// remaining-time panel, and what they should show for the core's configuration.
struct DesignSheetView {
    // window is referenced, not owned, so a DesignSheetView must not outlive it; dir holds the
    // exported picture file.
    TFormDesignSheet& window;
    QTemporaryDir dir;

    // Exports through savePicture into the temporary directory and returns the file's bytes. An
    // empty array means the export or the read failed, and it then differs from any rendered
    // picture.
    QByteArray picture()
    {
        const QString path = dir.filePath("shown.bmp");
        QFile file(path);
        if (!window.savePicture(path, false) || !file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }
    // The expected picture: the core's image rendered and encoded by MonoBmpBytes, copied byte for
    // byte into a QByteArray so it compares directly with picture().
    static QByteArray rendered(const TCore& core)
    {
        const std::string bytes = MonoBmpBytes(RenderDesignSheet(core.image(), core.definitions()));
        return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    // True when the panel's text holds the label followed by the remaining time right-justified to
    // 5 characters; e.g. 123 must appear as 'COM. REMAIN TIME =  123'.
    bool showsRemainingTimeOf(const TCore& core) const
    {
        return window.findChild<QLabel*>("remainingTimePanel")
            ->text()
            .contains("COM. REMAIN TIME =" +
                      QString::number(core.remainingTime()).rightJustified(5));
    }
};

// Unit 1 (position 1) adds AI1 and PPA03; AO1 gives out unit 1.
void PutUnitOnPpa03(TCore& core)
{
    // Edits a copy of the image: unit 1 gets formula 1 at position 1, H1 and H2 read sources 9111
    // and 7003, P1 and P2 take fixed data, and output terminal 1 is set to 1. DeriveAndWire then
    // fills in the derived values and wiring, and replaceImage hands the whole image to the core
    // in one step.
    ConfigImage image = core.image();
    UnitRecordRef unit(image, 1);
    unit.setFormula(1);
    unit.setPosition(1);
    unit.setSource(H1, 9111);
    unit.setSource(H2, 7003);
    unit.setSource(P1, kFixedData);
    unit.setSource(P2, kFixedData);
    image.parameters.setI16(ConfigImage::outputTerminal(1), 1);
    DeriveAndWire(image, core.definitions(), true);
    core.replaceImage(image);
}

// The entry of a usage list whose first column reads `place`, clicked (twice: double-clicked).
bool ClickUsageEntry(UsageDialog* usage, const QString& place, bool twice = false)
{
    // Searches every level of the list for an exact match in column 0 and clicks the centre of the
    // first match; it returns false, clicking nothing, when there is no match.
    QTreeWidget* list = usage->list();
    const QList<QTreeWidgetItem*> found =
        list->findItems(place, Qt::MatchExactly | Qt::MatchRecursive, 0);
    if (found.isEmpty())
        return false;
    const QPoint at = list->visualItemRect(found.first()).center();
    if (twice)
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    else
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    return true;
}

// Captions of the menu's own actions, submenu titles included; separators give empty strings,
// which some callers remove.
QStringList TopLevelCaptions(const QMenu* menu)
{
    QStringList captions;
    for (const QAction* action : menu->actions())
        captions << action->text();
    return captions;
}

} // namespace

// The title as the window manager shows it: "[*]" stands for "*" while there are unsaved changes.
static QString ShownTitle(const QWidget& window)
{
    // Replaces the '[*]' placeholder as the window manager does: with '*' when the window is
    // modified, otherwise with nothing; e.g. 'A[*]' reads 'A*' while modified and 'A' once saved.
    QString title = window.windowTitle();
    return title.replace(QStringLiteral("[*]"), window.isWindowModified() ? "*" : "");
}

class DataSheetWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Each test starts in English; tests that switch language switch back at their end.
    void init() { SetDisplayLanguage(Language::English); }

    // For each of the 18 categories, compares the grid's rows, headings and texts with
    // BuildDataSheetCategory for the same image and language.
    void gridShowsEachCategoryAsTheDataSheetTableGivesIt()
    {
        Sheet s;
        for (int category = 1; category <= 18; ++category) {
            s.window.selectCategory(category);
            QCOMPARE(s.window.currentCategory(), category);
            const DataSheetCategory expected =
                BuildDataSheetCategory(s.core.image(), category, Language::English);
            QCOMPARE(s.model()->rowCount(), static_cast<int>(expected.rows.size()));
            // Two fixed columns plus one per title; e.g. category 4 with eight group titles has 10
            // columns.
            QCOMPARE(s.model()->columnCount(), static_cast<int>(expected.titles.size()) + 2);
            QCOMPARE(s.title(0), QString("LABEL"));
            QCOMPARE(s.title(1), QString("ITEM"));
            for (std::size_t k = 0; k < expected.titles.size(); ++k)
                QCOMPARE(s.title(static_cast<int>(k) + 2),
                         QString::fromStdString(expected.titles[k]));
            for (std::size_t j = 0; j < expected.rows.size(); ++j) {
                const DataSheetRow& row = expected.rows[j];
                const int r = static_cast<int>(j);
                QCOMPARE(s.text(r, 0), QString::fromStdString(row.code));
                QCOMPARE(s.text(r, 1), QString::fromStdString(row.name));
                for (std::size_t k = 0; k < row.values.size(); ++k)
                    QCOMPARE(s.text(r, static_cast<int>(k) + 2),
                             QString::fromStdString(row.values[k]));
            }
            // Every refill asks for the cursor's cell: column 2, row 1.
            QCOMPARE(s.grid->currentIndex(), s.cell(0, 2));
        }
    }

    // Code and name are always 60 and 200 wide. Each value column fits the widest of a typed value
    // of full length, its title and every text in it, plus the focus margin on both sides, with at
    // most 30 pixels more. Rows are 22 high, and code and name cells cannot be selected.
    void gridGeometry()
    {
        Sheet s;
        // Margin on each side of a cell's text: the style's focus frame horizontal margin plus
        // one.
        const int margin = s.grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
        for (int category : {1, 2, 4, 11, 17, 18}) {
            s.window.selectCategory(category);
            QCOMPARE(s.grid->columnWidth(0), 60);
            QCOMPARE(s.grid->columnWidth(1), 200);
            // Each value column is as wide as its longest text, its title or a typed value
            // needs, and hardly wider.
            const QFontMetrics header(s.grid->horizontalHeader()->font());
            for (int column = 2; column < s.model()->columnCount(); ++column) {
                const QFontMetrics cell(s.cell(0, column).data(Qt::FontRole).value<QFont>());
                // kMaxEditLength '8' characters in the cell font measure the room that an edit of
                // full length needs.
                int needed = cell.horizontalAdvance(QString(kMaxEditLength, u'8'));
                needed = std::max(needed, header.horizontalAdvance(s.title(column)));
                for (int row = 0; row < s.model()->rowCount(); ++row)
                    needed = std::max(needed, cell.horizontalAdvance(s.text(row, column)));
                const int width = s.grid->columnWidth(column);
                // The width must lie between needed + 2·margin and that plus 30; e.g. needed 50
                // with margin 3 allows widths from 56 to 86.
                QVERIFY2(width >= needed + 2 * margin && width <= needed + 2 * margin + 30,
                         qPrintable(QStringLiteral("category %1 column %2: %3 for %4")
                                        .arg(category)
                                        .arg(column)
                                        .arg(width)
                                        .arg(needed)));
            }
        }
        s.window.selectCategory(1);
        QCOMPARE(s.grid->rowHeight(0), 22);
        QCOMPARE(s.grid->rowHeight(14), 22);
        // The code and name columns cannot take the cursor.
        QVERIFY(!(s.model()->flags(s.cell(0, 0)) & Qt::ItemIsSelectable));
        QVERIFY(!(s.model()->flags(s.cell(0, 1)) & Qt::ItemIsSelectable));
    }

    void valueColumnsScrollByWholeColumns()
    {
        // No value column that fits the room right of the fixed columns is ever seen half under
        // them, where its cut-off text would read as another value; a wider one is shown from its
        // start and can be scrolled on until its end shows. Every value can be reached at any
        // width: the categories with one value column too.
        Sheet s;
        // The three widths are chosen so that the room beside the fixed columns shrinks from ample
        // to smaller than some value columns.
        for (int width : {700, 520, 380}) {
            s.window.resize(width, 500);
            for (int category : {4, 2, 3, 1, 6, 17}) {
                s.window.selectCategory(category);
                QCoreApplication::processEvents();
                const QString where =
                    QStringLiteral("width %1 category %2").arg(width).arg(category);
                QScrollBar* bar = s.grid->horizontalScrollBar();
                // The overlay of the code and name columns: narrowed only where the view is too
                // narrow for them and a value column.
                const int edge = s.grid->findChild<QTableView*>("fixedColumns")->width();
                const int right = s.grid->viewport()->width();
                QVERIFY2(edge >= 60 && edge <= s.grid->columnWidth(0) + s.grid->columnWidth(1),
                         qPrintable(where));
                QVERIFY2(right - edge > 0, qPrintable(where));
                const int last = s.model()->columnCount() - 1;
                // wide means the column is wider than the room between edge and right, so it may
                // be cut at the edge while scrolled through; cutColumn skips such columns and
                // returns the first other value column straddling the edge, or -1.
                auto wide = [&](int column) { return s.grid->columnWidth(column) > right - edge; };
                auto cutColumn = [&] {
                    for (int column = 2; column <= last; ++column) {
                        const QRect rect = s.grid->visualRect(s.cell(0, column));
                        if (rect.left() < edge && rect.right() >= edge && !wide(column))
                            return column;
                    }
                    return -1;
                };
                // Shown whole, or from its start when it is wider than the room.
                auto inView = [&](int column) {
                    const QRect rect = s.grid->visualRect(s.cell(0, column));
                    // In view means starting at or after edge and either ending before right or
                    // starting exactly at edge, the case of a wide column shown from its start.
                    return rect.left() >= edge && (rect.right() < right || rect.left() == edge);
                };
                auto endInView = [&](int column) {
                    const QRect rect = s.grid->visualRect(s.cell(0, column));
                    // The column's last pixel is visible: at or after edge and before the
                    // viewport's right side.
                    return rect.right() < right && rect.right() >= edge;
                };
                // The scroll bar dragged right, then left; each column's end is seen on the way.
                QSet<int> endsSeen;
                // Steps of 7 up to maximum + 7, clamped, so the last step lands on the maximum
                // even when it is not a multiple of 7; e.g. maximum 20 gives 0, 7, 14, 20.
                for (int value = 0; value <= bar->maximum() + 7; value += 7) {
                    bar->setValue(std::min(value, bar->maximum()));
                    QVERIFY2(cutColumn() == -1, qPrintable(where));
                    for (int column = 2; column <= last; ++column)
                        if (endInView(column))
                            endsSeen << column;
                }
                for (int column = 2; column <= last; ++column)
                    QVERIFY2(endsSeen.contains(column),
                             qPrintable(where + QStringLiteral(" column %1").arg(column)));
                // Back down by 7 from the maximum; with maximum 20 the values are 20, 13, 6.
                for (int value = bar->maximum(); value >= 0; value -= 7) {
                    bar->setValue(value);
                    QVERIFY2(cutColumn() == -1, qPrintable(where));
                }
                // Scrolled to the end, the last column's end shows.
                s.grid->setCurrentIndex(s.cell(1, 2));
                bar->setValue(bar->maximum());
                QVERIFY2(endInView(last), qPrintable(where));
                // The cursor brings each column into view, going right and coming back.
                QList<int> columns;
                for (int column = 2; column <= last; ++column)
                    columns << column;
                for (int column = last - 1; column >= 2; --column)
                    columns << column;
                // Columns go right, then back left without repeating the last; e.g. with last 9
                // the order is 2 to 9, then 8 down to 2. The row is column % 2, so column 3 uses
                // row 1 and column 4 row 0.
                for (int column : columns) {
                    const QModelIndex cell = s.cell(column % 2, column); // always a move
                    s.grid->setCurrentIndex(cell);
                    QCOMPARE(s.grid->currentIndex(), cell);
                    QVERIFY2(inView(column),
                             qPrintable(where + QStringLiteral(" column %1").arg(column)));
                    QVERIFY2(cutColumn() == -1, qPrintable(where));
                }
            }
        }
        // Widened again while scrolled within a wide column, the view snaps to a column's start.
        s.window.resize(380, 500);
        s.window.selectCategory(1);
        QCoreApplication::processEvents();
        QScrollBar* bar = s.grid->horizontalScrollBar();
        bar->setValue(bar->maximum());
        QVERIFY(bar->value() > 0);
        s.window.resize(1200, 500);
        QCoreApplication::processEvents();
        // Widened after being scrolled to the end, column 2's left side must sit exactly at the
        // code plus name widths, not in the middle of a column.
        QCOMPARE(s.grid->visualRect(s.cell(0, 2)).left(),
                 s.grid->columnWidth(0) + s.grid->columnWidth(1));
    }

    // Dragging the ITEM column's edge in the overlay's header by 80 pixels makes it 280 and the
    // overlay 60 + 280 = 340. The width is kept across categories and, through the
    // FormDataSheet/ItemWidth setting, into a new window; a stored value is capped at 640.
    void itemColumnWidensAndIsKeptWithThePlacement()
    {
        const QString key = "FormDataSheet/ItemWidth";
        ProgramSettings().remove(key);
        {
            Sheet s;
            s.window.resize(900, 500);
            s.window.selectCategory(4);
            auto* fixed = s.grid->findChild<QTableView*>("fixedColumns");
            QHeaderView* header = fixed->horizontalHeader();
            QCOMPARE(s.grid->columnWidth(1), 200);
            // The ITEM column's right edge dragged 80 pixels to the right.
            const QPoint edge(header->sectionViewportPosition(1) + header->sectionSize(1) - 2,
                              header->height() / 2);
            QTest::mousePress(header->viewport(), Qt::LeftButton, {}, edge);
            QTest::mouseMove(header->viewport(), edge + QPoint(80, 0));
            QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, edge + QPoint(80, 0));
            QCoreApplication::processEvents();
            QCOMPARE(s.grid->columnWidth(1), 280);
            QCOMPARE(fixed->width(), 340);
            QCOMPARE(s.grid->visualRect(s.cell(0, 2)).left(), 340);
            // Every category keeps it.
            s.window.selectCategory(1);
            QCOMPARE(s.grid->columnWidth(1), 280);
            QCOMPARE(fixed->width(), 340);
            // The next Sheet reads 280, so the width is in the settings once this window has
            // closed.
            QVERIFY(s.window.close());
        }
        {
            Sheet s; // a new start
            QCOMPARE(s.grid->columnWidth(1), 280);
            QCOMPARE(s.grid->findChild<QTableView*>("fixedColumns")->width(), 340);
        }
        ProgramSettings().setValue(key, 100000); // never wider than 640
        {
            Sheet s;
            QCOMPARE(s.grid->columnWidth(1), 640);
        }
        // Removed at the end so later tests start from the default 200.
        ProgramSettings().remove(key);
    }

    // In English and Japanese, the ranges under each kind of C10's value menu must measure the
    // same width after ': '. Value cells use a font where 'iiii' and 'MMMM' are equally wide and
    // the editor takes that font, while the name column and a menu of plain texts keep their
    // default fonts.
    void alignedTextsShowInTheMonospacedFont()
    {
        for (const Language lang : {Language::English, Language::Japanese}) {
            SetDisplayLanguage(lang);
            Sheet s;
            s.window.selectCategory(1);
            s.grid->setCurrentIndex(s.cell(9, 2)); // C10, the input 1 range type
            const QList<QAction*> kinds = s.valueMenu()->actions();
            QCOMPARE(kinds.size(), 3); // thermocouples, resistance thermometers, linear
            for (QAction* kind : kinds) {
                // The ranges of a kind are texts of one length: they line up in the menu.
                QMenu* ranges = kind->menu();
                const QFontMetrics metrics(ranges->font());
                QSet<int> widths;
                for (const QAction* range : ranges->actions())
                    widths << metrics.horizontalAdvance(range->text().section(": ", 1));
                QVERIFY2(widths.size() == 1, qPrintable(kind->text()));
            }
            // Value cells and their editor are monospaced; a menu of plain texts is not.
            const QFont cellFont = s.cell(9, 2).data(Qt::FontRole).value<QFont>();
            QCOMPARE(QFontMetrics(cellFont).horizontalAdvance("iiii"),
                     QFontMetrics(cellFont).horizontalAdvance("MMMM"));
            // No font role on the name column, so it uses the view's own font.
            QVERIFY(!s.cell(9, 1).data(Qt::FontRole).isValid());
            s.grid->edit(s.cell(0, 2));
            QVERIFY(s.editor());
            QCOMPARE(s.editor()->font(), cellFont);
            s.grid->setCurrentIndex(s.cell(1, 2)); // C02, the computation cycle
            QVERIFY(!s.valueMenu()->isEmpty());
            // WA_SetFont is unset when the menu's font was never set explicitly.
            QVERIFY(!s.valueMenu()->testAttribute(Qt::WA_SetFont));
        }
        SetDisplayLanguage(Language::English);
    }

    // At 700 pixels in category 4, the overlay shows only code and name (60 + 200 = 260) and hides
    // the value columns. It stays in place while the grid scrolls to column 9. A click on it
    // leaves the cursor alone while a click on the grid moves it, and both views share one
    // vertical scroll value.
    void codeAndNameColumnsStayWhileValuesScroll()
    {
        Sheet s;
        s.window.resize(700, 500);
        s.window.selectCategory(4);
        auto* fixed = s.grid->findChild<QTableView*>("fixedColumns");
        QVERIFY(fixed);
        QVERIFY(fixed->isVisible());
        QCOMPARE(fixed->width(), 260);
        QVERIFY(!fixed->isColumnHidden(0));
        QVERIFY(!fixed->isColumnHidden(1));
        for (int column = 2; column < 10; ++column)
            QVERIFY(fixed->isColumnHidden(column));
        s.grid->setCurrentIndex(s.cell(0, 9)); // group 7, far right
        QVERIFY(s.grid->horizontalScrollBar()->value() > 0);
        QVERIFY(s.grid->viewport()->rect().contains(s.grid->visualRect(s.cell(0, 9))));
        // Back to group 0: the cell comes out from under the fixed columns.
        s.grid->setCurrentIndex(s.cell(0, 2));
        // At least 260, the overlay's width, so column 2 is no longer under it.
        QVERIFY(s.grid->visualRect(s.cell(0, 2)).left() >= 260);
        // A click on the fixed columns leaves the cursor and its selection alone.
        QTest::mouseClick(fixed->viewport(), Qt::LeftButton, {},
                          fixed->visualRect(s.cell(3, 1)).center());
        QCOMPARE(s.grid->currentIndex(), s.cell(0, 2));
        QVERIFY(s.grid->selectionModel()->isSelected(s.cell(0, 2)));
        QTest::mouseClick(s.grid->viewport(), Qt::LeftButton, {},
                          s.grid->visualRect(s.cell(3, 3)).center());
        QCOMPARE(s.grid->currentIndex(), s.cell(3, 3));
        // Rows scroll together.
        s.window.selectCategory(1);
        s.grid->setCurrentIndex(s.cell(32, 2));
        QVERIFY(s.grid->verticalScrollBar()->value() > 0);
        QCOMPARE(fixed->verticalScrollBar()->value(), s.grid->verticalScrollBar()->value());
    }

    // Category 4 has 12 rows and 10 columns: two fixed and eight groups titled 0 to 7.
    void pidParametersAreNumberedFromZero()
    {
        Sheet s;
        s.window.selectCategory(4);
        QCOMPARE(s.model()->rowCount(), 12);
        QCOMPARE(s.model()->columnCount(), 10);
        for (int group = 0; group <= 7; ++group)
            QCOMPARE(s.title(group + 2), QString::number(group));
        // A single-column category is titled DATA.
        s.window.selectCategory(1);
        QCOMPARE(s.model()->columnCount(), 3);
        QCOMPARE(s.title(2), QString("DATA"));
    }

    // Category 15's first value is shown with a HEX suffix and is not editable; a typed key opens
    // no editor, and the text and the core's modified state stay as they were.
    void idDataIsHexadecimalAndReadOnly()
    {
        Sheet s;
        s.window.selectCategory(15);
        QCOMPARE(s.text(0, 2), QString("0C04(HEX)"));
        QVERIFY(!(s.model()->flags(s.cell(0, 2)) & Qt::ItemIsEditable));
        // Typing opens no editor and changes nothing.
        s.grid->setFocus();
        s.grid->setCurrentIndex(s.cell(0, 2));
        QTest::keyClick(s.grid, '5');
        QVERIFY(!s.editor());
        QCOMPARE(s.text(0, 2), QString("0C04(HEX)"));
        QVERIFY(!s.core.modified());
    }

    // C07 accepts -10.0 to +110.0, so 110.1 is refused: the cell still reads 0.0, the core is
    // unmodified and the editor has closed.
    void refusedValueShowsThePreviousValue()
    {
        Sheet s;
        s.window.selectCategory(1);
        QCOMPARE(s.text(6, 0), QString("C07")); // PRESET OUTPUT, -10.0 to +110.0
        QCOMPARE(s.text(6, 2), QString("0.0"));
        s.type(s.cell(6, 2), "110.1");
        QCOMPARE(s.text(6, 2), QString("0.0"));
        QVERIFY(!s.core.modified());
        QVERIFY(!s.editor());
    }

    // 105.06 is stored and shown rounded to one decimal, 105.1, and CellTexts reads the same from
    // the image. The core emits one imageChanged with ImageChange::Values and second argument 1. A
    // new C02 changes the remaining time the design sheet shows, and A01 of category 5 becomes the
    // graph's first x.
    void acceptedValueIsStoredAndShown()
    {
        Sheet s;
        // The graph and the design sheet share the core with the data sheet and follow its signal
        // only.
        TFormGraph graph(s.core);
        TFormDesignSheet design(s.core);
        DesignSheetView view{design};
        s.window.selectCategory(1);
        QSignalSpy changed(&s.core, &TCore::imageChanged);
        s.type(s.cell(6, 2), "105.06");
        QCOMPARE(s.text(6, 2), QString("105.1"));
        QVERIFY(s.core.modified());
        QCOMPARE(CellTexts(s.core.image(), 1, 1, 7, Language::English)->value,
                 std::string("105.1"));
        // One announcement of the edit, which the graph and the design sheet follow.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].value<TCore::ImageChange>(), TCore::ImageChange::Values);
        QCOMPARE(changed[0][1].toInt(), 1);
        // A new cycle (C02) changes the remaining time, a breakpoint the graph.
        const int32_t before = s.core.remainingTime();
        s.type(s.cell(1, 2), "5");
        QVERIFY(s.core.remainingTime() != before);
        QVERIFY(view.showsRemainingTimeOf(s.core));
        s.window.selectCategory(5);
        s.type(s.cell(0, 2), "12.3"); // A01 of linearization table 1, the graph's first table
        QCOMPARE(graph.selectedTable(), 0);
        // Compared within 1e-9, as the point's x is a double.
        QVERIFY(qAbs(graph.points().first().x() - 12.3) < 1e-9);
    }

    // Opening the editor and pressing Return without a change leaves the core unmodified; the
    // editor starts with the shown text, 0.0.
    void unchangedEditorStoresNothing()
    {
        Sheet s;
        s.window.selectCategory(1);
        s.grid->setCurrentIndex(s.cell(6, 2));
        s.grid->edit(s.cell(6, 2));
        QLineEdit* line = s.editor();
        QVERIFY(line);
        QCOMPARE(line->text(), QString("0.0"));
        QTest::keyClick(line, Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(!s.core.modified());
    }

    // While the editor holds 12.5, a WindowActivate event and a direct fillGrid both refill the
    // grid; the typed text survives, and Return still commits 12.5.
    void refillKeepsTheTextBeingTyped()
    {
        Sheet s;
        s.window.selectCategory(1);
        s.grid->setFocus();
        s.grid->setCurrentIndex(s.cell(6, 2));
        QTest::keyClick(s.grid, '1');
        QLineEdit* line = s.editor();
        QVERIFY(line);
        QTest::keyClicks(line, "2.5");
        QCOMPARE(line->text(), QString("12.5"));
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&s.window, &activate);
        s.window.fillGrid();
        QCOMPARE(line->text(), QString("12.5"));
        QTest::keyClick(line, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(s.text(6, 2), QString("12.5"));
    }

    // A value changed through the core shows at once with the cursor kept. WindowActivate refills
    // as well, and newConfiguration with NewChoice::DataSheet resets C01 to 0 and the cursor to
    // the first value.
    void gridFollowsChangesMadeElsewhere()
    {
        Sheet s;
        s.window.selectCategory(1);
        s.grid->setCurrentIndex(s.cell(6, 2));
        QVERIFY(s.core.setFromText(1, 1, 1, "42")); // C01 changed by another window
        QCOMPARE(s.text(0, 2), QString("42"));
        QCOMPARE(s.grid->currentIndex(), s.cell(6, 2)); // the cursor stays
        // Activation refills the grid as well.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&s.window, &activate);
        QCOMPARE(s.text(0, 2), QString("42"));
        // A new configuration is shown from its first value.
        s.core.newConfiguration(TCore::NewChoice::DataSheet);
        QCOMPARE(s.text(0, 2), QString("0"));
        QCOMPARE(s.grid->currentIndex(), s.cell(0, 2));
    }

    void editPermissionFollowsTheConfiguration()
    {
        Sheet s;
        s.window.selectCategory(2);
        QCOMPARE(s.text(0, 0).trimmed(), QString("IN01"));
        QCOMPARE(s.text(1, 0).trimmed(), QString("IN02"));
        // IN02 of input 1 reads '-----' until IN01 is set to 1, and its editability then follows
        // C10, which is checked again after C10 becomes 64.
        QCOMPARE(s.text(1, 2), QString("-----")); // input 1 not used
        s.type(s.cell(0, 2), "1");
        QVERIFY(s.text(1, 2) != "-----");
        // With a sensor input range (C10 < 64) input 1's decimals are derived, not typed.
        QVERIFY(!(s.model()->flags(s.cell(1, 2)) & Qt::ItemIsEditable));
        s.window.selectCategory(1);
        QCOMPARE(s.text(9, 0), QString("C10"));
        s.type(s.cell(9, 2), "64");
        QVERIFY(s.text(9, 2).startsWith("64"));
        s.window.selectCategory(2);
        QVERIFY(s.model()->flags(s.cell(1, 2)) & Qt::ItemIsEditable);
    }

    // The root has 18 category children and starts expanded. A click on it selects category 1: 33
    // rows, first code C01, cursor at row 0, column 2. A click on child 3 shows category 4.
    void clickOnTheRootSelectsSetupData()
    {
        Sheet s;
        s.window.selectCategory(4);
        QTreeWidgetItem* root = s.outline->topLevelItem(0);
        QCOMPARE(root->text(0), QString("DATA SHEET"));
        QCOMPARE(root->childCount(), 18);
        QVERIFY(root->isExpanded());
        const QRect rect = s.outline->visualItemRect(root);
        QTest::mouseClick(s.outline->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(s.window.currentCategory(), 1);
        QCOMPARE(s.outline->currentItem()->text(0), QString("SETUP DATA"));
        QCOMPARE(s.model()->rowCount(), 33);
        QCOMPARE(s.text(0, 0), QString("C01"));
        QCOMPARE(s.grid->currentIndex(), s.cell(0, 2));
        // A click on a category line shows that category.
        QTreeWidgetItem* pid = root->child(3);
        QTest::mouseClick(s.outline->viewport(), Qt::LeftButton, {},
                          s.outline->visualItemRect(pid).center());
        QCOMPARE(s.window.currentCategory(), 4);
        QCOMPARE(s.model()->columnCount(), 10);
    }

    // Category 17's TRD.01 takes no typed value: the hint says so and equals HintText for the
    // cell, a key opens no editor and the cursor stays. TRD.TM (row 3) is editable, and a value
    // menu exists.
    void trendAssignmentTakesValuesFromTheMenuOnly()
    {
        Sheet s;
        s.window.selectCategory(17);
        QCOMPARE(s.text(0, 0), QString("TRD.01"));
        QVERIFY(!(s.model()->flags(s.cell(0, 2)) & Qt::ItemIsEditable));
        QVERIFY(s.window.hintText().contains("Valid settings:Mouse right button only"));
        QCOMPARE(s.window.hintText(),
                 QString::fromStdString(HintText(s.core.image(), 17, 1, 1, Language::English)));
        s.grid->setFocus();
        QTest::keyClick(s.grid, '1');
        QVERIFY(!s.editor());
        QCOMPARE(s.grid->currentIndex(), s.cell(0, 2)); // the cursor stays on TRD.01
        // TRD.TM below it is typed as usual.
        QVERIFY(s.model()->flags(s.cell(3, 2)) & Qt::ItemIsEditable);
        QVERIFY(s.valueMenu());
        QVERIFY(!s.valueMenu()->isEmpty());
    }

    // The hint equals HintText for the cursor's cell, whose instance comes from the value column
    // and whose item from the row: column 4 is instance 3 and row 2 is item 3.
    void hintFollowsTheCursor()
    {
        Sheet s;
        s.window.selectCategory(1);
        s.grid->setCurrentIndex(s.cell(6, 2));
        QCOMPARE(s.window.hintText(),
                 QString::fromStdString(HintText(s.core.image(), 1, 1, 7, Language::English)));
        QVERIFY(s.window.hintText().contains("-10.0 to +110.0(%)"));
        s.window.selectCategory(2);
        s.grid->setCurrentIndex(s.cell(2, 4)); // IN03 of input 3
        QCOMPARE(s.window.hintText(),
                 QString::fromStdString(HintText(s.core.image(), 2, 3, 3, Language::English)));
    }

    // AO1's menu has four enabled source submenus and a final plain CANCEL CONNECTION entry;
    // without units, every entry of the third submenu is disabled.
    void outputMenuOffersFourSourcesAndCancelConnection()
    {
        Sheet s;
        s.window.selectCategory(18);
        QCOMPARE(s.text(0, 0).trimmed(), QString("AO1"));
        QVERIFY(!(s.model()->flags(s.cell(0, 2)) & Qt::ItemIsEditable));
        QMenu* menu = s.valueMenu();
        QVERIFY(menu);
        const QList<QAction*> top = menu->actions();
        QCOMPARE(top.size(), 5);
        for (int k = 0; k < 4; ++k) {
            QVERIFY(top[k]->menu());
            QVERIFY(top[k]->isEnabled());
            QVERIFY(!top[k]->menu()->isEmpty());
        }
        QCOMPARE(top[4]->menu(), nullptr);
        QCOMPARE(top[4]->text(), QString("0: CANCEL CONNECTION"));
        // Without units no unit can be a source.
        for (QAction* unit : top[2]->menu()->actions())
            QVERIFY(!unit->isEnabled());

        // Choosing a source stores it and shows it; the design sheet draws the new wiring.
        TFormDesignSheet design(s.core);
        DesignSheetView view{design};
        const QByteArray before = view.picture();
        QAction* source = nullptr;
        // The first enabled plain entry of the first submenu is the source chosen.
        for (QAction* action : top[0]->menu()->actions())
            if (action->isEnabled() && !action->menu()) {
                source = action;
                break;
            }
        QVERIFY(source);
        const QString chosen = source->text();
        source->trigger(); // the menu is built again: the action goes
        // Runs the deferred deletion of the old menu before the grid and the new menu are read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(s.text(0, 2), chosen);
        QVERIFY(s.core.modified());
        const QByteArray after = view.picture();
        QVERIFY(after != before);
        // The exported picture changes and equals a fresh render of the edited core.
        QCOMPARE(after, DesignSheetView::rendered(s.core));

        // The menu built again ticks the value the cell now holds, and no other.
        QMenu* again = s.valueMenu();
        QVERIFY(again);
        QStringList ticked;
        // A plain entry counts as a one-item list of its own, so CANCEL CONNECTION is checked too;
        // exactly the chosen caption must be ticked.
        for (QAction* group : again->actions())
            for (QAction* action : group->menu() ? group->menu()->actions() : QList{group})
                if (action->isChecked())
                    ticked << action->text();
        QCOMPARE(ticked, QStringList{chosen});
        // The first submenu, which holds the chosen entry, is shown bold.
        QVERIFY(again->actions()[0]->font().bold());
    }

    // A right click on AO2, sent to the window at the cell's centre in window coordinates, moves
    // the cursor and opens AO2's menu. Its entries follow the core's valueMenu(18, 1, 2) in order
    // and enabled state, and the first entry lands in AO2, leaving AO1.
    void rightClickMovesTheCursorAndOpensTheValueMenu()
    {
        Sheet s;
        s.window.selectCategory(18);
        const QRect rect = s.grid->visualRect(s.cell(1, 2)); // AO2
        const QPoint at = s.grid->viewport()->mapTo(&s.window, rect.center());
        QTest::mouseClick(s.window.windowHandle(), Qt::RightButton, {}, at);
        QCoreApplication::processEvents();
        QVERIFY(s.valueMenu() && s.valueMenu()->isVisible());
        QCOMPARE(s.grid->currentIndex(), s.cell(1, 2));
        // The menu is AO2's, and an entry chosen from it lands in AO2.
        const ValueMenu expected = s.core.valueMenu(18, 1, 2);
        const QList<QAction*> top = s.valueMenu()->actions();
        // Then a separator and Used by...
        QCOMPARE(top.size(), static_cast<qsizetype>(expected.items.size()) + 2);
        QCOMPARE(top.last()->text(), QString("&Used by..."));
        for (qsizetype k = 0; k < top.size() - 2; ++k) {
            const ValueMenuItem& item = expected.items[static_cast<std::size_t>(k)];
            QCOMPARE(top[k]->text(), QString::fromStdString(item.caption));
            QCOMPARE(top[k]->isEnabled(), item.enabled);
        }
        QAction* source = top[0]->menu()->actions().constFirst();
        const QString chosen = source->text();
        const QString ao1 = s.text(0, 2);
        s.valueMenu()->close();
        source->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(s.text(1, 2), chosen);
        QCOMPARE(s.text(0, 2), ao1);
        // A cell without a menu opens nothing.
        s.window.selectCategory(1);
        const QRect c01 = s.grid->visualRect(s.cell(0, 2));
        QTest::mouseClick(s.window.windowHandle(), Qt::RightButton, {},
                          s.grid->viewport()->mapTo(&s.window, c01.center()));
        QCoreApplication::processEvents();
        // On C01, which has no menu, nothing opens, but the cursor still moves there.
        QVERIFY(!s.valueMenu()->isVisible());
        QCOMPARE(s.grid->currentIndex(), s.cell(0, 2));
    }

    void keysOpenTheValueMenuOfTheCurrentCell()
    {
        // Shift+F10 and the Menu key each open AO3's menu, with a fresh Sheet for each key.
        for (const QKeyCombination key : {QKeyCombination(Qt::SHIFT, Qt::Key_F10),
                                          QKeyCombination(Qt::NoModifier, Qt::Key_Menu)}) {
            Sheet s;
            s.window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&s.window));
            s.window.selectCategory(18);
            s.grid->setFocus();
            s.grid->setCurrentIndex(s.cell(2, 2)); // AO3
            // Through the window, as the keyboard sends them.
            QTest::keyClick(s.window.windowHandle(), key.key(), key.keyboardModifiers());
            QCoreApplication::processEvents();
            QVERIFY2(s.valueMenu() && s.valueMenu()->isVisible(),
                     qPrintable(QKeySequence(key).toString()));
            // As many actions as valueMenu(18, 1, 3) has entries, plus the separator and Used
            // by....
            QCOMPARE(s.valueMenu()->actions().size(),
                     static_cast<qsizetype>(s.core.valueMenu(18, 1, 3).items.size()) + 2);
            s.valueMenu()->close();
        }
    }

    // A variable parameter's menu offers Used by..., which lists the unit terminals that read it;
    // an output's lists what it gives out and who else reads that. A click asks for the unit (or
    // its editor, with a double-click), or goes to the cell.
    void usedByListsWhereAVariableParameterOrAnOutputIsUsed()
    {
        Sheet s;
        // Unit 1 reads PPA03 on H2, so PPA03's menu offers only Used by..., and the list names
        // UNIT 1 H2 with the unit and its formula.
        PutUnitOnPpa03(s.core);
        s.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        s.window.selectCategory(8);
        s.grid->setFocus();
        s.grid->setCurrentIndex(s.cell(2, 2)); // PPA03
        QTest::keyClick(s.window.windowHandle(), Qt::Key_Menu);
        QCoreApplication::processEvents();
        QVERIFY(s.valueMenu() && s.valueMenu()->isVisible());
        QCOMPARE(TopLevelCaptions(s.valueMenu()), QStringList{"&Used by..."});
        QAction* usedBy = s.valueMenu()->actions().constFirst();
        s.valueMenu()->close();
        usedBy->trigger();
        UsageDialog* usage = s.window.usageList();
        QVERIFY(usage->isVisible());
        QTreeWidget* list = usage->list();
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(list->topLevelItem(0)->text(0), QString("Where 7003:PPA03 is used"));
        QCOMPARE(list->topLevelItem(0)->child(0)->text(0), QString("UNIT 1 H2"));
        QCOMPARE(list->topLevelItem(0)->child(0)->text(1), QString("1:UNIT1 ( 1:ADD)"));
        QSignalSpy units(&s.window, &TFormDataSheet::unitRequested);
        QSignalSpy edits(&s.window, &TFormDataSheet::unitEditRequested);
        QVERIFY(ClickUsageEntry(usage, "UNIT 1 H2"));
        QCOMPARE(units.size(), 1);
        // The signal's first argument is the unit number, 1.
        QCOMPARE(units.first().first().toInt(), 1);
        QVERIFY(ClickUsageEntry(usage, "UNIT 1 H2", true));
        QCOMPARE(edits.size(), 1);

        // AO1: unit 1, which AO1 itself is one reader of; a click there goes to AO1's cell.
        s.window.selectCategory(18);
        s.grid->setCurrentIndex(s.cell(0, 2));
        QTest::keyClick(s.window.windowHandle(), Qt::Key_Menu);
        QCoreApplication::processEvents();
        // Used by... is the last entry of AO1's menu, after the source submenus.
        QAction* outputUsedBy = s.valueMenu()->actions().constLast();
        QCOMPARE(outputUsedBy->text(), QString("&Used by..."));
        s.valueMenu()->close();
        outputUsedBy->trigger();
        QStringList headings;
        for (int k = 0; k < list->topLevelItemCount(); ++k)
            headings << list->topLevelItem(k)->text(0);
        QCOMPARE(headings, QStringList({"What AO1 reads", "Where 1:UNIT1 ( 1:ADD) is used",
                                        "Where 8001:AO1 is used"}));
        // Switching to category 1 first shows that the click itself brings category 18 back.
        s.window.selectCategory(1);
        const QList<QTreeWidgetItem*> ao1 =
            list->findItems("AO1", Qt::MatchExactly | Qt::MatchRecursive, 0);
        QCOMPARE(ao1.size(), 2); // what it reads, and as a reader of unit 1
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(ao1.last()).center());
        int category = 0, instance = 0, item = 0;
        QVERIFY(s.window.currentCell(category, instance, item));
        QCOMPARE(QList<int>({category, instance, item}), QList<int>({18, 1, 1}));

        // Other cells do not offer it.
        s.window.selectCategory(1);
        s.grid->setCurrentIndex(s.cell(2, 2));
        QTest::keyClick(s.window.windowHandle(), Qt::Key_Menu);
        QCoreApplication::processEvents();
        QVERIFY(!TopLevelCaptions(s.valueMenu()).contains("&Used by..."));
        s.valueMenu()->close();
    }

    // The lists lead across the windows of the program: from the data sheet to the unit on the
    // design sheet, and from the design sheet to a cell of the data sheet.
    void usageListsLeadFromOneSheetToTheOther()
    {
        // Uses the full application so one window's usage list drives the other. showCell(8, 3)
        // lists PPA03, and its UNIT 1 H2 entry shows the design sheet with unit 1 selected.
        // showUnit(1) lists the unit's terminals, and AO1 and H2 move the data sheet's cursor to
        // (18, 1, 1) and (8, 1, 3).
        TApplication app;
        QVERIFY(app.definitionsLoaded());
        PutUnitOnPpa03(app.core());
        app.setup();
        TFormDataSheet* data = app.dataSheet();
        data->usageList()->showCell(8, 3);
        QVERIFY(ClickUsageEntry(data->usageList(), "UNIT 1 H2"));
        TFormDesignSheet* design = app.designSheet();
        QVERIFY(design->isVisible());
        QCOMPARE(design->selectedUnit(), 1);

        design->usageList()->showUnit(1);
        data->selectCategory(1);
        QVERIFY(ClickUsageEntry(design->usageList(), "AO1"));
        int category = 0, instance = 0, item = 0;
        QVERIFY(data->currentCell(category, instance, item));
        QCOMPARE(QList<int>({category, instance, item}), QList<int>({18, 1, 1}));
        QVERIFY(ClickUsageEntry(design->usageList(), "H2")); // PPA03
        QVERIFY(data->currentCell(category, instance, item));
        QCOMPARE(QList<int>({category, instance, item}), QList<int>({8, 1, 3}));
        data->usageList()->close();
        design->usageList()->close();
    }

    // With model code TypeSelection{1, 0}, AO2's menu keeps its five entries but only CANCEL
    // CONNECTION stays enabled.
    void positionOutputModelLeavesAo2OnlyCancelConnection()
    {
        Sheet s;
        s.core.setModelCode(TypeSelection{1, 0});
        s.window.selectCategory(18);
        s.grid->setCurrentIndex(s.cell(1, 2)); // AO2
        const QList<QAction*> top = s.valueMenu()->actions();
        QCOMPARE(top.size(), 5);
        for (int k = 0; k < 4; ++k)
            QVERIFY(!top[k]->isEnabled());
        QVERIFY(top[4]->isEnabled());
    }

    // The shown title joins the file name, or the untitled text, with the model code. Saving names
    // the file, a model change adds the unsaved mark and a new code, and saving again removes the
    // mark.
    void titleShowsFileNameAndModelCode()
    {
        Sheet s;
        QCOMPARE(ShownTitle(s.window), QString("(Untitled) - TWP-VK6 Data sheet - VK625G7QR381"));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(s.core.save(dir.filePath("PLANT.VK6").toStdString()));
        QCOMPARE(ShownTitle(s.window), QString("(PLANT.VK6) - TWP-VK6 Data sheet - VK625G7QR381"));
        s.core.setModelCode(TypeSelection{1, 2}); // unsaved: the title marks it
        QCOMPARE(ShownTitle(s.window), QString("(PLANT.VK6*) - TWP-VK6 Data sheet - VK622G7QR353"));
        QVERIFY(s.core.save(dir.filePath("PLANT.VK6").toStdString()));
        QCOMPARE(ShownTitle(s.window), QString("(PLANT.VK6) - TWP-VK6 Data sheet - VK622G7QR353"));
    }

    // A letter on the grid opens no editor but a digit does. In the editor only digits, '.' and
    // '-' pass, so '1a2.B-x3 +' adds '12.-3' to '7'. Backspace removes one character, and '456789'
    // adds only two, reaching the limit of 7. Escape stores nothing.
    void keyFilterPassesOnlyNumberKeys()
    {
        Sheet s;
        s.window.selectCategory(1);
        // A letter typed on the grid opens no editor.
        s.grid->setFocus();
        s.grid->setCurrentIndex(s.cell(0, 2)); // C01, editable
        QTest::keyClick(s.grid, 'a');
        QVERIFY(!s.editor());
        QTest::keyClick(s.grid, '7');
        QLineEdit* line = s.editor();
        QVERIFY(line);
        QCOMPARE(line->text(), QString("7"));
        QTest::keyClicks(line, "1a2.B-x3 +");
        QCOMPARE(line->text(), QString("712.-3"));
        QTest::keyClick(line, Qt::Key_Backspace);
        QCOMPARE(line->text(), QString("712.-"));
        QTest::keyClicks(line, "456789");
        QCOMPARE(line->text(), QString("712.-45")); // at most 7 characters
        QTest::keyClick(line, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(!s.core.modified());
    }

    void typeSettingChangesModelAndApplicability()
    {
        Sheet s;
        s.window.selectCategory(1);
        QCOMPARE(s.text(18, 0), QString("C19"));
        QCOMPARE(s.text(18, 2), QString("-----"));
        // The cursor is moved off row 0 first, so its return to (0, 2) after the dialog can be
        // seen.
        s.grid->setCurrentIndex(s.cell(10, 2));
        QAction* type = s.menuAction("&Type setting...");
        QVERIFY(type);
        // The dialog is answered by clicking the 2G radio button and then OK. The model code in
        // the title changes, C19 becomes applicable and editable, the cursor returns to the first
        // value and the core is modified.
        QVERIFY(WithModal([&] { type->trigger(); },
                          [](QWidget* dialog) {
                              for (QRadioButton* radio : dialog->findChildren<QRadioButton*>())
                                  if (radio->text() == "2G:Position propotional output")
                                      radio->click();
                              for (QPushButton* button : dialog->findChildren<QPushButton*>())
                                  if (button->text() == "OK")
                                      button->click();
                          }));
        QVERIFY(ShownTitle(s.window).endsWith("VK622G7QR351"));
        QVERIFY(s.text(18, 2) != "-----");
        QVERIFY(s.model()->flags(s.cell(18, 2)) & Qt::ItemIsEditable);
        QCOMPARE(s.grid->currentIndex(), s.cell(0, 2));
        QVERIFY(s.core.modified()); // a type setting is a change to save
    }

    // Checks the menu bar's seven menus and each menu's captions, with separators removed from
    // File only. It also checks that both transfer actions are enabled, the first 11 of the
    // toolbar's 13 actions, the standard shortcuts, and that Design sheet and Breakpoint graph
    // emit their requests.
    void menusAndToolbar()
    {
        Sheet s;
        QList<QAction*> bar = s.window.menuBar()->actions();
        QCOMPARE(bar.size(), 7);
        QCOMPARE(bar[0]->text(), QString("&File"));
        QCOMPARE(bar[1]->text(), QString("&Edit"));
        bar.removeAt(1); // the Edit menu: its own test
        // With Edit removed, the rest shift down by one: Display is now bar[1] and Design sheet
        // bar[5].
        QCOMPARE(bar[1]->text(), QString("&Display"));
        QCOMPARE(bar[2]->text(), QString("&Communication"));
        QCOMPARE(bar[3]->text(), QString("Co&mpare"));
        QCOMPARE(bar[4]->text(), QString("&Option"));
        QCOMPARE(bar[5]->text(), QString("Desi&gn sheet"));
        QStringList file = TopLevelCaptions(bar[0]->menu());
        file.removeAll(QString());
        QCOMPARE(file,
                 QStringList({"&New...", "&Open...", "&Save", "Save &as...", "Save &with note...",
                              "&Recent files", "Restore &backup...", "&Versions...",
                              "Data sheet output(&CSV)...", "Data sheet output(&HTML)...",
                              "Export P&DF...", "&Print...", "&Quit"}));
        QCOMPARE(TopLevelCaptions(bar[1]->menu()), QStringList({"&Breakpoint graph"}));
        QCOMPARE(TopLevelCaptions(bar[2]->menu()),
                 QStringList({"&Read(XLVK62->TWP)...", "&Write(TWP->XLVK62)..."}));
        for (QAction* transfer : bar[2]->menu()->actions())
            QVERIFY(transfer->isEnabled());
        QCOMPARE(TopLevelCaptions(bar[3]->menu()),
                 QStringList({"Compare with &file...", "Compare with &instrument...",
                              "Compare with &defaults", "Compare with &saved file", "",
                              "&Next difference", "&Previous difference", "&Take the other value",
                              "Save differences &as...", "&End comparison"}));
        QCOMPARE(TopLevelCaptions(bar[4]->menu()),
                 QStringList({"&Type setting...", "&History folder..."}));

        const QToolBar* tools = s.window.findChild<QToolBar*>("toolBar");
        QVERIFY(tools);
        const QList<QAction*> buttons = tools->actions();
        QCOMPARE(buttons.size(), 13); // then the search field
        QCOMPARE(buttons[0]->text(), QString("&New..."));
        QCOMPARE(buttons[1]->text(), QString("&Open..."));
        QCOMPARE(buttons[2]->text(), QString("&Save"));
        QVERIFY(buttons[3]->isSeparator());
        QCOMPARE(buttons[4]->objectName(), QString("undoAction"));
        QCOMPARE(buttons[5]->objectName(), QString("redoAction"));
        QVERIFY(buttons[6]->isSeparator());
        QCOMPARE(buttons[7]->text(), QString("&Read(XLVK62->TWP)..."));
        QCOMPARE(buttons[8]->text(), QString("&Write(TWP->XLVK62)..."));
        QVERIFY(buttons[9]->isSeparator());
        QCOMPARE(buttons[10]->text(), QString("&Type setting..."));

        // The standard shortcuts.
        const auto shortcut = [&](const char* name) {
            QAction* action = s.window.findChild<QAction*>(name);
            return action ? action->shortcut() : QKeySequence();
        };
        QCOMPARE(shortcut("newAction"), QKeySequence("Ctrl+N"));
        QCOMPARE(shortcut("openAction"), QKeySequence("Ctrl+O"));
        QCOMPARE(shortcut("saveAction"), QKeySequence("Ctrl+S"));
        QCOMPARE(shortcut("saveAsAction"), QKeySequence("Ctrl+Shift+S"));
        QCOMPARE(s.menuAction("&Quit")->shortcut(), QKeySequence("Ctrl+Q"));

        QSignalSpy design(&s.window, &TFormDataSheet::showDesignSheetRequested);
        QSignalSpy graph(&s.window, &TFormDataSheet::showGraphRequested);
        // Design sheet is triggered as a top-level action of the menu bar.
        bar[5]->trigger();
        QCOMPARE(design.count(), 1);
        s.menuAction("&Breakpoint graph")->trigger();
        QCOMPARE(graph.count(), 1);
    }

    // Edits undone and redone from the keyboard: the Edit menu names the step, an undone cell
    // edit shows its category with the cursor on the cell, and back at the start nothing is
    // unsaved. A unit editor's OK is one step like a typed value.
    void ctrlZUndoesEditsAndShowsTheCell()
    {
        Sheet s;
        s.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        // Whole images are kept at the start and after the typed edit, so each undo and redo is
        // checked against a full image.
        const ConfigImage start = s.core.image();
        QAction* undo = s.window.findChild<QAction*>("undoAction");
        QAction* redo = s.window.findChild<QAction*>("redoAction");
        QVERIFY(undo && redo);
        QVERIFY(!undo->isEnabled());
        QVERIFY(redo->shortcuts().contains(QKeySequence("Ctrl+Y")));
        QVERIFY(redo->shortcuts().contains(QKeySequence("Ctrl+Shift+Z")));

        s.window.selectCategory(1);
        s.type(s.cell(6, 2), "105.06"); // C07
        const ConfigImage edited = s.core.image();
        QCOMPARE(undo->text(), QString("&Undo C07 PRESET OUTPUT"));
        // Prompts that never show anything and confirm everything, so the unit editor model runs
        // without dialogs.
        struct Silent : EditorPrompts {
            void warn(const std::string&) override {}
            bool confirm(const std::string&) override { return true; }
        } prompts;
        // A unit editor session outside any window: position 0 shown, cell (4, 1) clicked, formula
        // 1's label applied to unit 4 and position 4 chosen; applyUnitEditor makes all of it one
        // undo step.
        UnitEditorModel editor(Language::English, s.core.definitions());
        editor.showForPosition(s.core.image(), 0);
        editor.clickUnitCell(4, 1);
        QVERIFY(editor.applyFormula(4, FormulaLabel(s.core.definitions(), 1), prompts));
        editor.choosePosition(4, 4);
        QVERIFY(s.core.applyUnitEditor(editor, prompts));
        QCOMPARE(undo->text(), QString("&Undo Unit editor: Unit 4"));
        s.window.selectCategory(4); // elsewhere

        QTest::keySequence(&s.window, QKeySequence("Ctrl+Z")); // the unit
        QVERIFY(s.core.image() == edited);
        // Undoing the value step brings category 1 back with the cursor on item 7, C07. The image
        // equals the start again, so the core and the window show nothing unsaved.
        QTest::keySequence(&s.window, QKeySequence("Ctrl+Z")); // the value
        QVERIFY(s.core.image() == start);
        QCOMPARE(s.window.currentCategory(), 1);
        int category = 0, instance = 0, item = 0;
        QVERIFY(s.window.currentCell(category, instance, item));
        QCOMPARE(item, 7);
        QVERIFY(!s.core.modified());
        QVERIFY(!s.window.isWindowModified());
        QVERIFY(!undo->isEnabled());

        QTest::keySequence(&s.window, QKeySequence("Ctrl+Y"));
        QVERIFY(s.core.image() == edited);
        QCOMPARE(s.text(6, 2), QString("105.1"));
        // Ctrl+Shift+Z is the second redo shortcut; once both steps are redone, nothing is left to
        // redo.
        QTest::keySequence(&s.window, QKeySequence("Ctrl+Shift+Z"));
        QVERIFY(s.core.modified());
        QCOMPARE(redo->isEnabled(), false);
        QCOMPARE(undo->text(), QString("&Undo Unit editor: Unit 4"));

        // The history list: a click goes back to any step.
        s.window.findChild<QAction*>("undoHistoryAction")->trigger();
        auto* view = s.window.findChild<QUndoView*>("undoHistoryView");
        QVERIFY(view);
        QCOMPARE(view->model()->rowCount(), 3); // the start and two steps
        // Row 0 is the clean start, so selecting it undoes both steps.
        view->setCurrentIndex(view->model()->index(0, 0));
        QVERIFY(s.core.image() == start);
        view->window()->close();
        // Marked unmodified so closing the window at the end raises no save prompt.
        s.core.setModified(false);
    }

    // Showing the data sheet emits showDesignSheetRequested once, and hiding it emits
    // hideDesignSheetRequested once.
    void showingAndHidingDriveTheDesignSheet()
    {
        TCore core;
        TFormDataSheet window(core);
        QSignalSpy shown(&window, &TFormDataSheet::showDesignSheetRequested);
        QSignalSpy hidden(&window, &TFormDataSheet::hideDesignSheetRequested);
        window.show();
        QCOMPARE(shown.count(), 1);
        QCOMPARE(hidden.count(), 0);
        window.hide();
        QCOMPARE(hidden.count(), 1);
    }

    void designSheetFollowsEditsOfEveryCategory()
    {
        // The design sheet is never asked by the data sheet: after each edit, of a value, of a
        // trend setting or of an output source, it shows the core's picture and remaining time.
        Sheet s;
        TFormDesignSheet design(s.core);
        DesignSheetView view{design};
        QSignalSpy changed(&s.core, &TCore::imageChanged);
        // A cell of value column 2, what to type there or nullptr to pick a menu entry, and the
        // change kind the core must announce.
        struct Case {
            int category;
            int row;
            const char* typed; // nullptr: the first enabled source of the value menu
            TCore::ImageChange announced;
        };
        // C02 and TRD.TM change values; AO1's source changes the unit program.
        const Case cases[] = {
            {1, 1, "3", TCore::ImageChange::Values},           // C02, the computation cycle
            {17, 3, "5", TCore::ImageChange::Values},          // TRD.TM
            {18, 0, nullptr, TCore::ImageChange::UnitProgram}, // AO1's source
        };
        for (const Case& c : cases) {
            s.window.selectCategory(c.category);
            // Cleared per case so each count covers only that case's edit.
            changed.clear();
            if (c.typed) {
                s.type(s.cell(c.row, 2), c.typed);
            } else {
                s.grid->setCurrentIndex(s.cell(c.row, 2));
                QAction* source = nullptr;
                for (QAction* action : s.valueMenu()->actions().constFirst()->menu()->actions())
                    if (action->isEnabled() && !action->menu() && !source)
                        source = action;
                QVERIFY(source);
                source->trigger();
            }
            // One imageChanged per edit, after which the remaining time and the picture match the
            // core.
            QCOMPARE(changed.count(), 1);
            QCOMPARE(changed[0][0].value<TCore::ImageChange>(), c.announced);
            QVERIFY2(view.showsRemainingTimeOf(s.core), qPrintable(QString::number(c.category)));
            QCOMPARE(view.picture(), DesignSheetView::rendered(s.core));
        }
    }

    void closingUnmodifiedAsksNothing()
    {
        Sheet s;
        bool asked = false;
        // Queued before close(); any message box active when it runs is rejected and counted as
        // asked.
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = true;
                box->reject();
            }
        });
        QVERIFY(s.window.close());
        QVERIFY(!asked);
        QVERIFY(!s.window.isVisible());
    }

    // With unsaved changes, close() asks with a warning box; Cancel makes close() return false and
    // keeps the window shown.
    void closePromptCancelKeepsTheWindow()
    {
        Sheet s;
        s.core.setModified(true);
        bool closed = true;
        QVERIFY(WithModal([&] { closed = s.window.close(); },
                          [](QWidget* modal) {
                              auto* box = qobject_cast<QMessageBox*>(modal);
                              QVERIFY(box);
                              QCOMPARE(box->windowTitle(), QString("Confirmation of closing"));
                              QCOMPARE(box->text(),
                                       QString("Do you wish to save data before closing?"));
                              QCOMPARE(box->icon(), QMessageBox::Warning);
                              box->button(QMessageBox::Cancel)->click();
                          }));
        QVERIFY(!closed);
        QVERIFY(s.window.isVisible());
    }

    // With unsaved changes, the read action asks first: Cancel emits nothing, and No emits
    // readRequested once. A write emits writeRequested without any modal, so WithModal is expected
    // to return false.
    void readAsksAboutUnsavedChangesFirstAndWriteDoesNot()
    {
        Sheet s;
        QSignalSpy reads(&s.window, &TFormDataSheet::readRequested);
        QSignalSpy writes(&s.window, &TFormDataSheet::writeRequested);
        auto* read = s.window.findChild<QAction*>("readAction");
        auto* write = s.window.findChild<QAction*>("writeAction");
        QVERIFY(read && write);
        s.core.setModified(true);
        const auto answer = [](QMessageBox::StandardButton button) {
            return [button](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                QVERIFY(box);
                QCOMPARE(box->text(),
                         QString("Reading from the instrument replaces the current "
                                 "configuration.\nDo you wish to save your changes before "
                                 "reading?"));
                box->button(button)->click();
            };
        };
        QVERIFY(WithModal([&] { read->trigger(); }, answer(QMessageBox::Cancel)));
        QCOMPARE(reads.count(), 0);
        QVERIFY(WithModal([&] { read->trigger(); }, answer(QMessageBox::No)));
        QCOMPARE(reads.count(), 1);
        // A write replaces nothing on the PC.
        QVERIFY(!WithModal([&] { write->trigger(); }, [](QWidget* modal) { modal->close(); }));
        QCOMPARE(writes.count(), 1);
    }

    // No closes the window without saving, so the core stays modified.
    void closePromptNoClosesWithoutSaving()
    {
        Sheet s;
        s.core.setModified(true);
        QVERIFY(WithModal([&] { s.window.close(); },
                          [](QWidget* modal) {
                              qobject_cast<QMessageBox*>(modal)->button(QMessageBox::No)->click();
                          }));
        QVERIFY(!s.window.isVisible());
        QVERIFY(s.core.modified()); // nothing was saved
    }

    void closePromptYesClosesOnlyAfterASuccessfulSave()
    {
        QTemporaryDir dir;
        const auto yes = [](QWidget* modal) {
            qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click();
        };
        {
            // A file to save to: Yes writes it and the window closes.
            Sheet s;
            // Saving first gives the core a file name, so Yes saves there without asking for one.
            const std::string file = dir.filePath("plant.VK6").toStdString();
            QVERIFY(s.core.save(file));
            s.window.show();
            QVERIFY(s.core.setFromText(1, 1, 1, "77"));
            QVERIFY(WithModal([&] { s.window.close(); }, yes));
            QVERIFY(!s.window.isVisible());
            QVERIFY(!s.core.modified());
            ConfigImage saved;
            // The file is loaded back to confirm that C01 holds 77.
            QVERIFY(LoadProject(saved, file));
            QCOMPARE(Raw(saved, 1, 1, 1), 77);
        }
        {
            // No file yet: Yes asks for a name; cancelling that keeps the window and the data.
            Sheet s;
            s.window.show();
            QVERIFY(s.core.setFromText(1, 1, 1, "78"));
            bool closed = true;
            // WithModals answers the modals in order: the close prompt with Yes, then the file
            // dialog by rejecting it.
            QVERIFY(WithModals([&] { closed = s.window.close(); },
                               {yes, [](QWidget* modal) {
                                    QVERIFY(qobject_cast<QFileDialog*>(modal));
                                    qobject_cast<QDialog*>(modal)->reject();
                                }}));
            QVERIFY(!closed);
            QVERIFY(s.window.isVisible());
            QVERIFY(s.core.modified());
            QCOMPARE(Raw(s.core.image(), 1, 1, 1), 78);
        }
        {
            // A save that fails ("FILE ERROR." and why) keeps the window too.
            Sheet s;
            // The folder is made, saved into, then removed, so the core keeps a file name whose
            // folder no longer exists.
            const QString folder = dir.filePath("gone");
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(s.core.save((folder + "/x.VK6").toStdString()));
            QVERIFY(QDir(folder).removeRecursively());
            s.window.show();
            QVERIFY(s.core.setFromText(1, 1, 1, "79"));
            QString message;
            QVERIFY(WithModals([&] { s.window.close(); },
                               {yes, [&](QWidget* modal) {
                                    message = qobject_cast<QMessageBox*>(modal)->text();
                                    modal->close();
                                }}));
            // FILE ERROR., the reason and the full path, one per line.
            QCOMPARE(message, "FILE ERROR.\nThe folder was not found\n" + folder + "/x.VK6");
            QVERIFY(s.window.isVisible());
            QVERIFY(s.core.modified());
        }
    }

    void theFirstRecentFileIsOfferedAtOnceInEveryWindow()
    {
        // RecentFiles is removed before and after, so the list starts and ends empty.
        ProgramSettings().remove("RecentFiles");
        Sheet s;
        QWidget other;
        DocumentCommands otherCommands(s.core, &other);
        auto* commands = s.window.findChild<DocumentCommands*>();
        QVERIFY(commands);
        QMenu* recent = s.window.findChild<QMenu*>("recentMenu");
        QVERIFY(recent);
        QVERIFY(!recent->isEnabled());
        QVERIFY(!otherCommands.recentMenu()->isEnabled());

        QTemporaryDir dir;
        const QString a = dir.filePath("a.VK6");
        QVERIFY(s.core.save(a.toStdString()));
        QVERIFY(commands->openFile(a));
        // Without waiting for the menus to be opened (a disabled submenu never is).
        for (QMenu* menu : {recent, otherCommands.recentMenu()}) {
            QVERIFY(menu->isEnabled());
            QCOMPARE(menu->actions().size(), 1);
        }
        ProgramSettings().remove("RecentFiles");
    }

    void recentFilesReopenAndForgetMissingOnes()
    {
        ProgramSettings().remove("RecentFiles");
        Sheet s;
        QTemporaryDir dir;
        auto* commands = s.window.findChild<DocumentCommands*>();
        QVERIFY(commands);
        const QString a = dir.filePath("a.VK6"), b = dir.filePath("b.VK6");
        QVERIFY(s.core.save(a.toStdString()));
        QVERIFY(s.core.save(b.toStdString()));
        QVERIFY(commands->openFile(a));
        QVERIFY(commands->openFile(b));
        QVERIFY(commands->openFile(a));
        // Opening a, b, a leaves the list most recent first and without duplicates: a, b.
        QCOMPARE(DocumentCommands::RecentFiles(), (QStringList{a, b}));

        QMenu* recent = s.window.findChild<QMenu*>("recentMenu");
        QVERIFY(recent);
        // The menu is filled on aboutToShow, so the signal is emitted by hand before its actions
        // are read.
        emit recent->aboutToShow();
        QCOMPARE(recent->actions().size(), 2);
        recent->actions()[1]->trigger(); // b, still there: opened
        QCOMPARE(QString::fromStdString(s.core.currentFileName()), QString("b.VK6"));

        // After b was reopened the list is b, a, so entry 1 is now the deleted a; triggering it
        // shows a message naming a and drops it, leaving only b.
        QVERIFY(QFile::remove(a));
        emit recent->aboutToShow();
        const QString message = MessageOf([&] { recent->actions()[1]->trigger(); });
        QVERIFY(message.contains(a));
        QCOMPARE(DocumentCommands::RecentFiles(), QStringList{b});
        ProgramSettings().remove("RecentFiles");
    }

    void fileDialogsOpenOverTheWindowThatAsked()
    {
        Sheet s;
        s.window.show();
        QWidget* parent = nullptr;
        // The open dialog's parent is recorded before it is rejected.
        QVERIFY(WithModal([&] { s.window.findChild<QAction*>("openAction")->trigger(); },
                          [&](QWidget* modal) {
                              parent = modal->parentWidget();
                              qobject_cast<QDialog*>(modal)->reject();
                          }));
        QCOMPARE(parent, static_cast<QWidget*>(&s.window));
    }

    void csvExportWritesTheChosenFile()
    {
        Sheet s;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString base = dir.filePath("sheet");
        // The CSV save dialog is checked, given a name without suffix and accepted. The default
        // suffix makes the written file base + '.CSV', whose first line is the sheet heading.
        QVERIFY(WithModal([&] { s.menuAction("Data sheet output(&CSV)...")->trigger(); },
                          [&](QWidget* modal) {
                              auto* dialog = qobject_cast<QFileDialog*>(modal);
                              QVERIFY(dialog);
                              QCOMPARE(dialog->windowTitle(), QString("CSV output"));
                              QCOMPARE(dialog->defaultSuffix(), QString("CSV"));
                              QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
                              QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
                              QVERIFY(dialog->nameFilters().first().startsWith("CSV file"));
                              dialog->selectFile(base);
                              static_cast<QDialog*>(dialog)
                                  ->accept(); // QFileDialog::accept, which checks the name
                          }));
        QFile file(base + ".CSV");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readLine().startsWith("*** VK62 CONFIGURATION DATA SHEET *** "));
    }

    void htmlExportFailureSaysFileError()
    {
        Sheet s;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The path lies in a folder that does not exist, so the export fails and no file is
        // created.
        const QString path = dir.filePath("missing/sheet.HTM");
        QString title, message;
        QVERIFY(WithModal([&] { s.menuAction("Data sheet output(&HTML)...")->trigger(); },
                          [&](QWidget* modal) {
                              auto* dialog = qobject_cast<QFileDialog*>(modal);
                              QVERIFY(dialog);
                              QCOMPARE(dialog->windowTitle(), QString("HTML output"));
                              QCOMPARE(dialog->defaultSuffix(), QString("HTM"));
                              QVERIFY(dialog->nameFilters().first().startsWith("HTM file"));
                              // The error box follows once the dialog is gone.
                              QTimer::singleShot(0, [&] {
                                  if (auto* box = qobject_cast<QMessageBox*>(
                                          QApplication::activeModalWidget())) {
                                      message = box->text();
                                      box->accept();
                                  }
                              });
                              dialog->selectFile(path);
                              static_cast<QDialog*>(dialog)
                                  ->accept(); // QFileDialog::accept, which checks the name
                          }));
        QCOMPARE(message, "FILE ERROR.\nThe folder was not found\n" + path);
        QVERIFY(!QFile::exists(path));
    }

    // With the grid focused, its highlight is the application's ToolTipBase and its base the
    // normal Base, while the outline's base is Button. Focusing the outline swaps them.
    void focusColours()
    {
        Sheet s;
        s.window.activateWindow();
        // The window must be active, since focus and the palette changes that follow it only
        // happen in an active window.
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        const QPalette app = QApplication::palette();
        s.grid->setFocus();
        QCOMPARE(s.grid->palette().color(QPalette::Highlight), app.color(QPalette::ToolTipBase));
        QCOMPARE(s.grid->palette().color(QPalette::Base), app.color(QPalette::Base));
        QCOMPARE(s.outline->palette().color(QPalette::Base), app.color(QPalette::Button));
        s.outline->setFocus();
        QCOMPARE(s.outline->palette().color(QPalette::Base), app.color(QPalette::Base));
        QCOMPARE(s.grid->palette().color(QPalette::Highlight), app.color(QPalette::Button));
        QCOMPARE(s.grid->palette().color(QPalette::Base), app.color(QPalette::Button));
        // The cell editor belongs to the grid: the grid keeps its colours while a cell is typed.
        s.window.selectCategory(1);
        s.grid->setFocus();
        s.grid->edit(s.cell(0, 2));
        // The editor is a child of the grid, so focusing it keeps the grid's focused highlight.
        QVERIFY(s.editor());
        s.editor()->setFocus();
        QCOMPARE(s.grid->palette().color(QPalette::Highlight), app.color(QPalette::ToolTipBase));
    }

    void japaneseTexts()
    {
        // The title, outline, headings, menu captions, ID data suffix and trend hint all come out
        // in Japanese; English is restored at the end for the tests that follow.
        SetDisplayLanguage(Language::Japanese);
        Sheet s;
        QCOMPARE(ShownTitle(s.window),
                 QString::fromUtf8("(無題) - TWP-VK6 データシート - VK625G7QR381"));
        QTreeWidgetItem* root = s.outline->topLevelItem(0);
        QCOMPARE(root->text(0), QString::fromUtf8("データシート"));
        QCOMPARE(root->child(7)->text(0), QString::fromUtf8("可変パラメータ(％形)"));
        QCOMPARE(root->child(9)->text(0), QString::fromUtf8("可変パラメータ(ﾌﾗｸﾞ形)"));
        QCOMPARE(s.title(0), QString::fromUtf8("ラベル"));
        QCOMPARE(s.title(1), QString::fromUtf8("項目"));
        QCOMPARE(s.title(2), QString::fromUtf8("設定値"));
        QVERIFY(s.menuAction(QString::fromUtf8("データシート出力(CSV)(&C)...")));
        QVERIFY(s.menuAction(QString::fromUtf8("形番設定(&T)...")));
        QVERIFY(s.menuAction(QString::fromUtf8("デザインシート切り替え(&G)")));
        s.window.selectCategory(15);
        QCOMPARE(s.text(0, 2), QString::fromUtf8("0C04(16進数)"));
        s.window.selectCategory(17);
        QVERIFY(s.window.hintText().contains(QString::fromUtf8("マウス右クリックでのみ設定可能")));
        SetDisplayLanguage(Language::English);
    }
};

// QTEST_MAIN provides main, creates the QApplication and runs every private slot in declaration
// order.
QTEST_MAIN(DataSheetWindowTest)
#include "DataSheetWindowTest.moc"
