/*
 * Drives the unit registration dialog end to end under QtTest. Each test builds a configuration in
 * a TCore, either through a UnitEditorModel applied with applyUnitEditor (Program, Wire) or
 * through the dialog itself. It then shows a TFormRegistration non-modally and works its two grids
 * with simulated clicks and keys. Modal lists, message boxes and popup menus block inside the call
 * that opens them, so the helpers start a zero-interval QTimer first; its timeouts run inside the
 * nested event loop, where they find the active modal or popup, record it and answer it. g_dialog
 * holds the dialog under test so Refocus can return activation after each box or menu.
 */
#include "document/UCore.h"
#include "model/ConfigImage.h"
#include "model/DisplayLanguage.h"
#include "support/CliRun.h"
#include "support/ModalDialogs.h"
#include "support/Programs.h"
#include "units/ComputationDefinition.h"
#include "units/UnitEditor.h"
#include "units/UnitRecord.h"
#include "units/ui/Unitplace.h"
#include "units/ui/Unitregistration.h"
#include "units/ui/Unitselection.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <vector>

using namespace vk6;

namespace {

// Formula numbers as the formula list shows them: kAdd matches " 1:ADD", kSub " 2:SUB", kMul "
// 3:MUL" and kAnd "27:AND" in the tests below. The others are only passed to Program and compared
// with what the editor's menus offer.
constexpr int kAdd = 1, kMul = 3, kSub = 2, kAnd = 27, kTim = 36, kCpx = 41, kPmd1 = 51;
// Texts the terminal grid is expected to show: kFixedPara in a setting cell that holds a fixed
// value, kNonset where a terminal's source went away with its unit, and kNone where a cell has
// nothing to show, such as the fixed data of a wired terminal or any terminal of an empty unit.
const QString kFixedPara = QStringLiteral("32767:FIXED PARA");
const QString kNonset = QStringLiteral("???:NONSET INPUT TERMINAL");
const QString kNone = QStringLiteral("-----");

// ---- Building configurations with the editor's own rules --------------------------------------

struct Unit {
    // One unit to register: its 1-based unit number, a formula number such as kAdd, and the
    // display position to choose for it.
    int unit, formula, position;
};

// Registers units with their formulas' defaults through the editor model, then applies.
void Program(TCore& core, std::initializer_list<Unit> units,
             const std::function<void(UnitEditorModel&)>& more = {})
{
    // Prompts for the editor model: any warning fails the current test, and every confirmation is
    // answered yes, so that Program never stops on a question.
    struct Silent : EditorPrompts {
        void warn(const std::string& text) override { QFAIL(text.c_str()); }
        bool confirm(const std::string&) override { return true; }
    } prompts;
    UnitEditorModel editor(Language::English, core.definitions());
    editor.showForPosition(core.image(), 0);
    // Each unit is made current by a click on its formula cell (column 1) before its formula and
    // position are set, in the same order the dialog's own clicks take.
    for (const Unit& u : units) {
        editor.clickUnitCell(u.unit, 1);
        // FormulaLabel gives the caption the formula list shows for that number, so the model is
        // fed the same text a user would pick.
        QVERIFY(editor.applyFormula(u.unit, FormulaLabel(core.definitions(), u.formula), prompts));
        editor.choosePosition(u.unit, u.position);
    }
    // The optional callback edits the model further, for example wiring terminals with Wire,
    // before everything is applied in one step.
    if (more)
        more(editor);
    // applyUnitEditor writes the model into the core's image; a refusal fails the test.
    QVERIFY(core.applyUnitEditor(editor, prompts));
}

// Wires terminal t of unit u to `code` in an editor model.
void Wire(UnitEditorModel& editor, int u, int t, int code)
{
    // Column 1 of the units grid selects unit u, then column 2 of the terminal grid (setting data)
    // selects terminal t, 0 to 3 for H1 to P2. For example, Wire(editor, 3, 0, 2) feeds unit 3's
    // H1 from unit 2's output, which the grid later shows as "2:UNIT2 ( 2:SUB)".
    editor.clickUnitCell(u, 1);
    editor.clickTerminalCell(t, 2);
    QVERIFY(editor.chooseSignal(code));
}

// ---- The dialog's parts -------------------------------------------------------------------------

QTableView* UnitsGrid(QWidget* dialog)
{
    // Both grids are found by object name among all descendants of the dialog.
    return dialog->findChild<QTableView*>("unitsGrid");
}

QTableView* TerminalGrid(QWidget* dialog)
{
    return dialog->findChild<QTableView*>("terminalGrid");
}

// Reads a cell's display text straight from the grid's model, so the check sees the same data the
// view paints.
QString Cell(QTableView* grid, int row, int column)
{
    return grid->model()->index(row, column).data().toString();
}

// A units-grid row as "formula|position".
QString UnitRow(QWidget* dialog, int unit)
{
    // Unit numbers are 1-based while rows are 0-based, so unit 3 is row 2. An empty unit reads
    // "|", and " 1:ADD|2" means ADD at position 2.
    return Cell(UnitsGrid(dialog), unit - 1, 1) + "|" + Cell(UnitsGrid(dialog), unit - 1, 2);
}

// A terminal-grid column (1 format, 2 setting, 3 fixed) of H1..P2.
QStringList TerminalColumn(QWidget* dialog, int column)
{
    // Rows 0 to 3 are H1, H2, P1 and P2 of the unit that is current in the units grid.
    QStringList texts;
    for (int t = 0; t < 4; ++t)
        texts << Cell(TerminalGrid(dialog), t, column);
    return texts;
}

// Compares the cell's foreground brush with pure red. A cell with no foreground role yields a
// default brush, whose colour is not red, so it reads false.
bool IsRed(QTableView* grid, int row, int column)
{
    return grid->model()->index(row, column).data(Qt::ForegroundRole).value<QBrush>().color() ==
           QColor(Qt::red);
}

// The hint panels are labels named hintPanel0, hintPanel1 and so on. Panel 0 names the kind of the
// selected cell, and panel 1 gives guidance such as the setting range.
QString Panel(QWidget* dialog, int k)
{
    return dialog->findChild<QLabel*>(QStringLiteral("hintPanel%1").arg(k))->text();
}

QAction* Action(QWidget* dialog, const char* name)
{
    return dialog->findChild<QAction*>(name);
}

// A button of the dialog itself (the selection dialogs inside it have buttons of the same names).
QPushButton* Button(QWidget* dialog, const char* name)
{
    // findChildren also returns the OK and Cancel buttons of the selection dialogs the dialog
    // owns, which are windows of their own. Comparing window() keeps only the button laid out in
    // the dialog itself; the result is null when there is none.
    for (QPushButton* b : dialog->findChildren<QPushButton*>(name))
        if (b->window() == dialog)
            return b;
    return nullptr;
}

void Click(QWidget* dialog, const char* button)
{
    Button(dialog, button)->click();
}

void ClickCell(QTableView* grid, int row, int column)
{
    // The click lands on the centre of the cell's visual rectangle in viewport coordinates, so the
    // cell must be laid out and scrolled into view for the click to hit it.
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// The dialog under test. A menu or a modal box over it takes the activation away from it, and the
// offscreen platform does not give it back when they close, as a desktop does.
QPointer<QWidget> g_dialog;

// Gives activation back to the dialog under test after a menu or box has closed, but only while
// the dialog is still open and still exists.
void Refocus()
{
    if (g_dialog && g_dialog->isVisible())
        QApplication::setActiveWindow(g_dialog);
}

// A right click on a cell: the press, then the context-menu event a desktop sends with it.
void RightClickCell(QTableView* grid, int row, int column)
{
    // A QTest press alone produces no context-menu event, so one is built with the same local
    // point and its global position. It is sent to the viewport between press and release, the
    // order a desktop delivers them.
    const QPoint at = grid->visualRect(grid->model()->index(row, column)).center();
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &menu);
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
}

// The cell editor that has the keyboard.
QLineEdit* OpenEditor()
{
    // Expects the delegate's editor to be a QLineEdit that takes focus. Returns null when nothing
    // is being edited or focus is elsewhere.
    return qobject_cast<QLineEdit*>(QApplication::focusWidget());
}

// Types `text` on the current cell of a grid (the first key opens the editor) and Enter.
void TypeIntoCell(QTableView* grid, const QString& text)
{
    // The first character goes to the grid, where it opens the editor carrying that character; the
    // rest goes to the editor. For example, "1x2" sends "1" to the grid and "x2" to the editor.
    // When no editor opens, as on a cell that is not editable, the rest is dropped.
    QTest::keyClicks(grid, text.left(1));
    if (QLineEdit* editor = OpenEditor()) {
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the editor hands its text over when Enter is done
    }
}

// ---- Modal boxes and menus ----------------------------------------------------------------------

struct Box {
    // What a recorded message box showed: its title, text and icon, and its captions with mnemonic
    // ampersands removed.
    QString title, text;
    QMessageBox::Icon icon;
    QStringList buttons; // captions, in the order the box lays them out
};

// Runs `action`; every message box it shows is recorded and answered with the next of `answers`
// (OK, or the first button, when none is left).
std::vector<Box> Boxes(const std::function<void()>& action,
                       std::vector<QMessageBox::StandardButton> answers = {})
{
    // The zero-interval timer fires inside the nested event loop a modal box runs, so it sees the
    // box while action() is still blocked waiting for it.
    std::vector<Box> boxes;
    QPointer<QWidget> last;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // last holds the box already answered. The timer can fire again before that box is gone,
        // and without this check one box would be recorded twice and would use up two answers.
        if (!box || box == last || !box->isVisible())
            return;
        last = box;
        Box seen{box->windowTitle(), box->text(), box->icon(), {}};
        for (QAbstractButton* b : box->buttons())
            seen.buttons << b->text().remove('&');
        boxes.push_back(seen);
        // Answers are used front to back, one per box. When the box lacks the requested standard
        // button, its first button in layout order is clicked, so the box is closed either way.
        QMessageBox::StandardButton answer = QMessageBox::Ok;
        if (!answers.empty()) {
            answer = answers.front();
            answers.erase(answers.begin());
        }
        QAbstractButton* button = box->button(answer);
        (button ? button : box->buttons().first())->click();
    });
    // The timer runs only around action(), so a box shown after action() returns is not seen.
    timer.start();
    action();
    timer.stop();
    // Activation is handed back to the dialog, which the offscreen platform does not do itself.
    Refocus();
    return boxes;
}

QStringList Texts(const std::vector<Box>& boxes)
{
    QStringList texts;
    for (const Box& b : boxes)
        texts << b.text;
    return texts;
}

void CloseMenus()
{
    // activePopupWidget returns the topmost popup, so this closes submenus first and then their
    // parents, until none is left.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

QString Plain(const QString& caption)
{
    // Menu captions double an ampersand to show a literal one; this undoes that so captions
    // compare as plain text.
    return QString(caption).replace("&&", "&");
}

// A menu as lines: an item's caption, "-" before a disabled one, submenus indented under their
// heading.
QStringList Describe(const QMenu* menu, const QString& indent = {})
{
    QStringList lines;
    for (const QAction* a : menu->actions()) {
        // Each line is the caption, with "-" in front when the item is disabled. A submenu's items
        // follow its heading, indented two more spaces, for example "5. ANALOG INPUT  " followed
        // by "  9111:AI1".
        lines << indent + (a->isEnabled() ? "" : "-") + Plain(a->text());
        if (a->menu())
            lines << Describe(a->menu(), indent + "  ");
    }
    return lines;
}

QStringList Describe(const std::vector<TerminalMenuItem>& items, const QString& indent = {})
{
    QStringList lines;
    for (const TerminalMenuItem& item : items) {
        // The model's items are written in the same form as the real menu, so the two lists
        // compare line for line. An inert item appears disabled, and only header items have their
        // children listed.
        const bool enabled = item.enabled && !item.inert;
        lines << indent + (enabled ? "" : "-") + QString::fromStdString(item.caption);
        if (item.header)
            lines << Describe(item.children, indent + "  ");
    }
    return lines;
}

// Runs `open`; the terminal menu it shows is described and closed. Empty when no menu opened.
QStringList MenuShownBy(const std::function<void()>& open)
{
    QStringList lines;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Only a popup named terminalMenu is described; any other popup is left alone. lines stays
        // empty when no such menu shows, which tests use to prove that no menu opened.
        if (!menu || menu->objectName() != "terminalMenu")
            return;
        lines = Describe(menu);
        // The menu is closed once it has been read, which lets open() return.
        CloseMenus();
    });
    timer.start();
    open();
    timer.stop();
    Refocus();
    return lines;
}

// Runs `open` and picks the item at `path` (submenu captions, then the item) in the menu it
// shows, with the keyboard. False when the path could not be followed.
bool ChooseInMenu(const std::function<void()>& open, const QStringList& path)
{
    // step counts the captions followed so far, and acted remembers the menu already handled so
    // that it is not acted on twice while it stays open. lost marks a caption that was missing or
    // disabled.
    int step = 0;
    bool lost = false;
    QPointer<QMenu> acted;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || menu == acted || step >= path.size())
            return;
        QAction* found = nullptr;
        // When several actions share a caption, the last match wins.
        for (QAction* a : menu->actions())
            if (Plain(a->text()) == path[step])
                found = a;
        if (!found || !found->isEnabled()) {
            lost = true;
            CloseMenus();
            return;
        }
        acted = menu;
        ++step;
        // Activating a submenu heading is expected to open that submenu, which becomes the active
        // popup at the next timeout. On a leaf item, Return triggers it and the menus close.
        menu->setActiveAction(found);
        if (!found->menu())
            QTest::keyClick(menu, Qt::Key_Return);
    });
    timer.start();
    open();
    timer.stop();
    Refocus();
    CloseMenus();
    // Succeeds only when every caption in path was followed and none was missing or disabled.
    return !lost && step == path.size();
}

// The captions leading to the item standing for `code` in a menu tree, empty when there is none.
QStringList PathTo(const QMenu* menu, int code)
{
    // Searches depth first, and the first submenu holding the code wins. Leaves match by the
    // integer in the action's data, not by caption.
    for (const QAction* a : menu->actions()) {
        if (a->menu()) {
            const QStringList below = PathTo(a->menu(), code);
            if (!below.isEmpty())
                return QStringList{Plain(a->text())} + below;
        } else if (a->data().isValid() && a->data().toInt() == code) {
            return {Plain(a->text())};
        }
    }
    return {};
}

// Runs `open` and picks the item standing for signal `code`, wherever it is in the menu.
bool ChooseCode(const std::function<void()>& open, int code)
{
    // Unlike ChooseInMenu, the path is worked out from the first menu that appears. The caller
    // therefore needs only the code and not the captions, which change with the language.
    QStringList path;
    int step = 0;
    QPointer<QMenu> acted;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || menu == acted)
            return;
        // The path is computed once, at the first step. An empty path means the code is nowhere in
        // the menu, and the next check then closes the menus.
        if (step == 0)
            path = PathTo(menu, code);
        if (step >= path.size()) {
            CloseMenus();
            return;
        }
        // Disabled items never match. If the caption for this step is not found enabled, the menus
        // close and step stays short of the path length, which makes the result false.
        for (QAction* a : menu->actions())
            if (Plain(a->text()) == path[step] && a->isEnabled()) {
                acted = menu;
                ++step;
                menu->setActiveAction(a);
                if (!a->menu())
                    QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        CloseMenus();
    });
    timer.start();
    open();
    timer.stop();
    CloseMenus();
    Refocus();
    // A code absent from the menu gives an empty path, which fails here even though step and the
    // path size are both zero.
    return !path.isEmpty() && step == path.size();
}

// Picks `text` in the formula list the action opens and presses OK (or Cancel).
bool ChooseFormula(const std::function<void()>& action, const QString& text, bool ok = true)
{
    bool found = false;
    // WithModal's handler receives the modal that opens. Any modal other than the formula list is
    // closed so that the test cannot hang on it.
    const bool opened = WithModal(action, [&](QWidget* modal) {
        auto* dialog = qobject_cast<TForm_Operation*>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        // The match is exact, leading space included: " 1:ADD" matches, "1:ADD" does not.
        const auto items = dialog->list()->findItems(text, Qt::MatchExactly);
        found = !items.isEmpty();
        if (found)
            dialog->list()->setCurrentItem(items.first());
        // OK or Cancel is pressed whether or not the caption was found, so the list never stays
        // open.
        Click(dialog, ok ? "okButton" : "cancelButton");
    });
    Refocus();
    // True only when the list opened and held the caption. With ok false, it reports that Cancel
    // was pressed on an item that was found.
    return opened && found;
}

// Picks position `p` in the position list the action opens; `listed` receives the list.
bool ChoosePosition(const std::function<void()>& action, int p, QStringList* listed = nullptr,
                    QString* selected = nullptr)
{
    bool found = false;
    const bool opened = WithModal(action, [&](QWidget* modal) {
        auto* dialog = qobject_cast<TForm_ShowPlace*>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        QListWidget* list = dialog->list();
        // listed receives every entry in list order, and selected the entry current when the list
        // opened (empty when there is none). Both are read before the choice below changes the
        // current item.
        if (listed)
            for (int k = 0; k < list->count(); ++k)
                *listed << list->item(k)->text();
        if (selected)
            *selected = list->currentItem() ? list->currentItem()->text() : QString();
        // Positions are listed as bare numbers, so p is matched through its decimal text.
        const auto items = list->findItems(QString::number(p), Qt::MatchExactly);
        found = !items.isEmpty();
        if (found)
            list->setCurrentItem(items.first());
        Click(dialog, "okButton");
    });
    Refocus();
    return opened && found;
}

// The dialog of a core, shown (not modally, so that the test drives it) for a display position.
struct Shown {
    // loadForPosition runs before show, so the dialog opens on the unit at that display position.
    // ok records whether the window became active, which every click and key helper depends on;
    // each test checks it first.
    explicit Shown(TCore& core, int position = 0) : dialog(core)
    {
        dialog.loadForPosition(position);
        dialog.show();
        // The QPointer reads null once the dialog is destroyed, so Refocus never touches a dead
        // widget.
        g_dialog = &dialog;
        QApplication::setActiveWindow(&dialog);
        ok = QTest::qWaitForWindowActive(&dialog);
    }
    TFormRegistration dialog;
    bool ok = false;
};

// Opens the terminal menu of the current cell with the keyboard.
void OpenMenuKey(QWidget* dialog)
{
    // Shift+F10 on the terminal grid opens the menu of its current cell; the tests use it wherever
    // the mouse is not the subject.
    QTest::keyClick(TerminalGrid(dialog), Qt::Key_F10, Qt::ShiftModifier);
}

} // namespace

// Each private slot is one QtTest case, with init and cleanup run around every one of them.
class UnitEditorWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Every test starts in English, because japaneseTexts and the data-driven test switch the
    // display language.
    void init() { SetDisplayLanguage(Language::English); }
    // Closes any popup that a failing test left open, so the next test starts without one.
    void cleanup() { CloseMenus(); }

    void registersAUnitThroughTheFormulaList()
    {
        TCore core;
        // Unit 1 holds SUB, so when the list opens on unit 1 it must preselect SUB rather than the
        // first row.
        Program(core, {{1, kSub, 1}});
        Shown shown(core);
        QVERIFY(shown.ok);
        QWidget* d = &shown.dialog;

        // The list: 80 formulas in number order, the unit's own formula selected, or the first.
        ClickCell(UnitsGrid(d), 0, 1);
        QStringList items;
        int selected = -1;
        // The list is read and cancelled from inside its own modal loop; selectedIndex is taken
        // there, while the list is open.
        QVERIFY(WithModal([&] { QTest::keyClick(UnitsGrid(d), Qt::Key_Return); },
                          [&](QWidget* modal) {
                              auto* dialog = qobject_cast<TForm_Operation*>(modal);
                              QVERIFY(dialog);
                              QCOMPARE(dialog->windowTitle(), QString("SELECT FORMULA"));
                              for (int k = 0; k < dialog->list()->count(); ++k)
                                  items << dialog->list()->item(k)->text();
                              selected = dialog->selectedIndex();
                              Click(dialog, "cancelButton");
                          }));
        Refocus();
        QCOMPARE(items.size(), 80);
        QCOMPARE(items.first(), QString(" 1:ADD"));
        QCOMPARE(items.at(44).left(3), QString("45:"));
        QCOMPARE(items.at(45).left(3), QString("51:")); // no formulas 46..50
        QCOMPARE(selected, 1);                          // " 2:SUB"

        // Unit 3, which is empty, gets ADD: the smallest free position and the defaults.
        ClickCell(UnitsGrid(d), 2, 1);
        QVERIFY(ChooseFormula([&] { QTest::keyClick(UnitsGrid(d), Qt::Key_Return); }, " 1:ADD"));
        QCOMPARE(UnitRow(d, 3), QString(" 1:ADD|2"));
        QCOMPARE(TerminalColumn(d, 1), QStringList(4, "% format"));
        QCOMPARE(TerminalColumn(d, 2), QStringList(4, kFixedPara));
        QCOMPARE(TerminalColumn(d, 3), (QStringList{"0.0", "0.0", "100.0", "100.0"}));
        // Both the model's flag and the window's modified marker must follow the edit.
        QVERIFY(shown.dialog.editor().modified());
        QVERIFY(shown.dialog.isWindowModified());

        // Cancel in the list changes nothing; a double click opens it too.
        const QRect cell = UnitsGrid(d)->visualRect(UnitsGrid(d)->model()->index(2, 1));
        QVERIFY(ChooseFormula(
            [&] {
                QTest::mouseDClick(UnitsGrid(d)->viewport(), Qt::LeftButton, {}, cell.center());
            },
            " 3:MUL", false));
        QCOMPARE(UnitRow(d, 3), QString(" 1:ADD|2"));
        QCOMPARE(UnitView(core.image(), 3).formula(), 0); // nothing applied yet
    }

    void setsThePositionThroughThePositionList()
    {
        TCore core;
        // Units 1 to 7 take positions 1 to 7, so only position 7 and the free positions above it
        // remain for unit 7.
        Program(core, {{1, kAdd, 1},
                       {2, kAdd, 2},
                       {3, kAdd, 3},
                       {4, kAdd, 4},
                       {5, kAdd, 5},
                       {6, kAdd, 6},
                       {7, kAdd, 7}});
        Shown shown(core, 7); // opened on the unit at position 7
        QVERIFY(shown.ok);
        QWidget* d = &shown.dialog;
        QCOMPARE(UnitsGrid(d)->currentIndex().row(), 6);

        ClickCell(UnitsGrid(d), 6, 2);
        QCOMPARE(Panel(d, 0), QString("A Display position cell is selected."));
        QStringList listed;
        QString selected;
        // The right button opens the list of the current cell.
        QVERIFY(
            ChoosePosition([&] { RightClickCell(UnitsGrid(d), 6, 2); }, 20, &listed, &selected));
        // 44 entries run from 7 to 50 (50 - 7 + 1). The unit's own position is offered, and
        // positions 1 to 6, held by other units, are not.
        QCOMPARE(listed.size(), 44);
        QCOMPARE(listed.first(), QString("7"));
        QCOMPARE(listed.last(), QString("50"));
        // The unit's current position is preselected, and choosing 20 moves the unit there.
        QCOMPARE(selected, QString("7"));
        QCOMPARE(UnitRow(d, 7), QString(" 1:ADD|20"));
        QVERIFY(shown.dialog.editor().modified());
    }

    void typedPositionsAreClamped()
    {
        TCore core;
        Program(core, {{1, kAdd, 1}});
        Shown shown(core);
        QVERIFY(shown.ok);
        QWidget* d = &shown.dialog;
        const struct {
            const char* typed;
            const char* shown;
        } cases[] = {{"0", "1"}, {"75", "50"}, {"12", "12"}, {"1x2", "12"}, {"123", "12"}};
        for (const auto& c : cases) {
            ClickCell(UnitsGrid(d), 0, 2);
            TypeIntoCell(UnitsGrid(d), c.typed);
            QCOMPARE(Cell(UnitsGrid(d), 0, 2), QString(c.shown));
        }
        // The formula cell is never typed in.
        ClickCell(UnitsGrid(d), 0, 1);
        // A key on the formula cell opens no editor, because the formula changes only through the
        // list.
        QTest::keyClicks(UnitsGrid(d), "7");
        QVERIFY(!OpenEditor());
        QCOMPARE(Cell(UnitsGrid(d), 0, 1), QString(" 1:ADD"));
    }

    void wiresATerminalThroughTheSignalMenu()
    {
        TCore core;
        Program(core, {{1, kAdd, 1}, {2, kAnd, 2}, {3, kMul, 3}});
        Shown shown(core);
        QVERIFY(shown.ok);
        QWidget* d = &shown.dialog;

        // Row 0, column 2 is H1's setting data cell.
        ClickCell(TerminalGrid(d), 0, 2);
        QCOMPARE(Panel(d, 0), QString("A Setting data cell is selected."));
        QCOMPARE(Panel(d, 1), QString("To change the data, right-click the column."));
        // Section headings carry two trailing spaces. A unit whose output is not a % signal, and
        // an empty unit, appear disabled.
        const QStringList menu = MenuShownBy([&] { OpenMenuKey(d); });
        QVERIFY(menu.contains("5. ANALOG INPUT  "));
        QVERIFY(menu.contains("  1:UNIT1 ( 1:ADD)"));
        QVERIFY(menu.contains("  -2:UNIT2 (27:AND)")); // a flag output is no % signal
        QVERIFY(menu.contains("  -4:UNIT4 (-----)"));
        QCOMPARE(menu.last(), kFixedPara);

        // Unit 1's H1 to an analog input with the right button; P1 of unit 3 (unused) has no menu.
        QVERIFY(ChooseInMenu([&] { RightClickCell(TerminalGrid(d), 0, 2); },
                             {"5. ANALOG INPUT  ", "9111:AI1"}));
        // Once wired, H1's fixed data cell shows kNone, and the model stores 9111 as the source of
        // unit 1's terminal 0.
        QCOMPARE(TerminalColumn(d, 2).first(), QString("9111:AI1"));
        QCOMPARE(TerminalColumn(d, 3).first(), kNone);
        QCOMPARE(shown.dialog.editor().source(1, 0), 9111);

        // Unit 3's H2 to unit 1's output with the context-menu key.
        ClickCell(UnitsGrid(d), 2, 1);
        ClickCell(TerminalGrid(d), 1, 2);
        QVERIFY(ChooseInMenu([&] { QTest::keyClick(TerminalGrid(d), Qt::Key_Menu); },
                             {"8. COMP. UNIT OUTPUT DATA  ", "1:UNIT1 ( 1:ADD)"}));
        QCOMPARE(TerminalColumn(d, 2), (QStringList{kFixedPara, "1:UNIT1 ( 1:ADD)", kNone, kNone}));
        // On X11 the key is also followed by a context-menu event from the keyboard: it must not
        // open a second menu.
        QVERIFY(MenuShownBy([&] {
                    QContextMenuEvent fromKey(QContextMenuEvent::Keyboard, QPoint(4, 4),
                                              TerminalGrid(d)->mapToGlobal(QPoint(4, 4)));
                    QApplication::sendEvent(TerminalGrid(d), &fromKey);
                }).isEmpty());
        // Row 2 is P1 of MUL.
        ClickCell(TerminalGrid(d), 2, 2);
        QVERIFY(MenuShownBy([&] { OpenMenuKey(d); }).isEmpty());
        QCOMPARE(Panel(d, 1), QString("There is no internal terminal."));
    }

    void menusShowWhatTheModelOffers()
    {
        // Every kind of terminal menu, item for item and with the model's enabled states.
        TCore core;
        Program(core, {{1, kAdd, 1}, {2, kAnd, 2}, {3, kTim, 3}, {4, kCpx, 4}, {5, kPmd1, 5}});
        Shown shown(core);
        QVERIFY(shown.ok);
        QWidget* d = &shown.dialog;
        const struct {
            int unit, t, column;
            TerminalMenuKind kind;
        } cases[] = {
            {1, 0, 2, TerminalMenuKind::Signals},          // %
            {2, 0, 2, TerminalMenuKind::Signals},          // flag
            {2, 0, 3, TerminalMenuKind::OnOff},            // flag fixed data
            {3, 2, 2, TerminalMenuKind::Signals},          // time
            {4, 1, 2, TerminalMenuKind::Signals},          // index
            {5, 0, 2, TerminalMenuKind::Signals},          // mixed: no fixed-data item
            {5, 3, 2, TerminalMenuKind::Inert},            // the mode selector
            {5, 3, 3, TerminalMenuKind::ControlVariables}, // ... chosen from its list
        };
        for (const auto& c : cases) {
            const QString where =
                QStringLiteral("unit %1 t%2 column %3").arg(c.unit).arg(c.t).arg(c.column);
            ClickCell(UnitsGrid(d), c.unit - 1, 1);
            ClickCell(TerminalGrid(d), c.t, c.column);
            // The expected items come from the model's terminalMenu for the current cell. The
            // check is therefore that the window draws every item and enabled state the model
            // offers, not a fixed list.
            const TerminalMenu expected = shown.dialog.editor().terminalMenu();
            QVERIFY2(expected.kind == c.kind, qPrintable(where));
            QCOMPARE(MenuShownBy([&] { OpenMenuKey(d); }), Describe(expected.items));
        }

        // ON/OFF and control variables are chosen from their menus.
        ClickCell(UnitsGrid(d), 1, 1);
        ClickCell(TerminalGrid(d), 0, 3);
        // Flag fixed data is set through the "1:ON" item, and the model stores 1.
        QVERIFY(ChooseInMenu([&] { OpenMenuKey(d); }, {"1:ON"}));
        QCOMPARE(TerminalColumn(d, 3).first(), QString("1:ON"));
        QCOMPARE(shown.dialog.editor().fixed(2, 0), 1);
        ClickCell(UnitsGrid(d), 4, 1);
        ClickCell(TerminalGrid(d), 3, 3);
        // After a control variable is chosen for unit 5's P2, H1 shows kNonset in red and unit 5's
        // formula cell turns red, while H2 keeps its normal colour.
        QVERIFY(ChooseInMenu([&] { OpenMenuKey(d); }, {"16:PID.No"}));
        QCOMPARE(TerminalColumn(d, 3).last(), QString("16:PID.No"));
        QCOMPARE(TerminalColumn(d, 2).first(), kNonset);
        QVERIFY(IsRed(TerminalGrid(d), 0, 2));
        QVERIFY(IsRed(UnitsGrid(d), 4, 1));
        QVERIFY(!IsRed(TerminalGrid(d), 1, 2));
    }

    void typedFixedValuesAtAndBeyondTheirLimits()
    {
        TCore core;
        Program(core, {{1, kAdd, 1}, {2, kTim, 2}, {3, kCpx, 3}});
        Shown shown(core);
        QVERIFY(shown.ok);
        QWidget* d = &shown.dialog;
        const struct {
            int unit, t;
            const char* typed;
            const char* shown;
            int16_t stored;
        } cases[] = {
            {1, 2, "999.95", "999.9", 9999},
            {1, 2, "1000", "999.9", 9999},
            {1, 2, "-999.95", "-999.9", -9999},
            {1, 3, "2.3", "2.3", 23},
            {1, 3, "a5b", "5.0", 50}, // letters never reach the cell
            {2, 2, "6000.05", "6000.0", static_cast<int16_t>(60000)},
            {2, 2, "6000.1", "6000.0", static_cast<int16_t>(60000)},
            {3, 1, "12.6", "126", 126}, // an index takes no point
            {3, 1, "30001", "126", 126},
        };
        for (const auto& c : cases) {
            const QString where =
                QStringLiteral("unit %1 t%2 typed %3").arg(c.unit).arg(c.t).arg(c.typed);
            ClickCell(UnitsGrid(d), c.unit - 1, 1);
            ClickCell(TerminalGrid(d), c.t, 3);
            // The editable flag is checked first so that a failure names the case instead of
            // failing later on a null editor.
            QVERIFY2(TerminalGrid(d)->model()->flags(TerminalGrid(d)->currentIndex()) &
                         Qt::ItemIsEditable,
                     qPrintable(where));
            QTest::keyClick(TerminalGrid(d), Qt::Key_Return); // Enter edits the cell
            QLineEdit* editor = OpenEditor();
            QVERIFY2(editor && editor->isVisible(), qPrintable(where));
            // selectAll makes the typed text replace whatever the editor opened with, instead of
            // being added to it.
            editor->selectAll();
            QTest::keyClicks(editor, c.typed);
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
            QVERIFY2(Cell(TerminalGrid(d), c.t, 3) == c.shown, qPrintable(where));
            QVERIFY2(shown.dialog.editor().fixed(c.unit, c.t) == c.stored, qPrintable(where));
        }
        // The hint names the range of the cell.
        ClickCell(UnitsGrid(d), 1, 1);
        ClickCell(TerminalGrid(d), 2, 3);
        QCOMPARE(Panel(d, 0), QString("A Fixed data cell is selected."));
        QCOMPARE(Panel(d, 1), QString("Setting range:0 to 6000.0"));
        // A cell wired to a signal is not typed in.
        ClickCell(UnitsGrid(d), 0, 1);
        ClickCell(TerminalGrid(d), 0, 2);
        QVERIFY(ChooseInMenu([&] { OpenMenuKey(d); }, {"5. ANALOG INPUT  ", "9111:AI1"}));
        ClickCell(TerminalGrid(d), 0, 3);
        QVERIFY(!(TerminalGrid(d)->model()->flags(TerminalGrid(d)->currentIndex()) &
                  Qt::ItemIsEditable));
    }

    void commandsRenumberBothGrids()
    {
        // Units 1 MUL, 2 SUB, 3 ADD; unit 3's H1 wired to unit 2; AO1 takes unit 3.
        TCore core;
        Program(core, {{1, kMul, 1}, {2, kSub, 2}, {3, kAdd, 3}},
                [](UnitEditorModel& editor) { Wire(editor, 3, 0, 2); });
        // AO1's reference is written straight into the image through the output terminal
        // parameter, outside the editor. outputRefs()[0] then follows unit 3 through each command.
        ConfigImage image = core.image();
        image.parameters.setI16(ConfigImage::outputTerminal(1), 3);
        core.replaceImage(image);
        Shown shown(core);
        QVERIFY(shown.ok);
        QWidget* d = &shown.dialog;
        const UnitEditorModel& editor = shown.dialog.editor();

        // Insert at row 2 (no question): the units below move down and so do their references.
        ClickCell(UnitsGrid(d), 1, 1);
        // Insert on row 1 opens a blank unit 2. SUB and ADD move to units 3 and 4, AO1 follows to
        // 4, and unit 4's H1 now names unit 3, SUB's new number.
        QVERIFY(Boxes([&] { QTest::keyClick(UnitsGrid(d), Qt::Key_Insert); }).empty());
        QCOMPARE(UnitRow(d, 2), QString("|"));
        QCOMPARE(UnitRow(d, 3), QString(" 2:SUB|2"));
        QCOMPARE(UnitRow(d, 4), QString(" 1:ADD|3"));
        QCOMPARE(TerminalColumn(d, 2), QStringList(4, kNone));
        QCOMPARE(editor.outputRefs()[0], 4);
        ClickCell(UnitsGrid(d), 3, 1);
        QCOMPARE(TerminalColumn(d, 2).first(), QString("3:UNIT3 ( 2:SUB)"));

        // Delete the empty row 2 without a question, then SUB after a confirmation.
        ClickCell(UnitsGrid(d), 1, 1);
        // Deleting the blank unit asks nothing and shifts every unit back up by one.
        QVERIFY(Boxes([&] { QTest::keyClick(UnitsGrid(d), Qt::Key_Delete); }).empty());
        QCOMPARE(UnitRow(d, 2), QString(" 2:SUB|2"));
        const auto cancelled =
            Boxes([&] { QTest::keyClick(UnitsGrid(d), Qt::Key_Delete); }, {QMessageBox::Cancel});
        QCOMPARE(cancelled.size(), 1u);
        QCOMPARE(cancelled[0].title, QString("Confirm"));
        QCOMPARE(cancelled[0].text, QString("Delete the selected unit?"));
        QCOMPARE(cancelled[0].icon, QMessageBox::Question);
        QVERIFY(cancelled[0].buttons.contains("OK") && cancelled[0].buttons.contains("Cancel"));
        QCOMPARE(UnitRow(d, 2), QString(" 2:SUB|2"));
        // The action asks the same question, and the default OK deletes SUB. ADD becomes unit 2,
        // its H1 that read from SUB becomes kNonset, H1's fixed data cell and unit 2's formula
        // cell turn red, and AO1 follows ADD to 2.
        QCOMPARE(Texts(Boxes([&] { Action(d, "deleteUnitAction")->trigger(); })),
                 QStringList{"Delete the selected unit?"});
        QCOMPARE(UnitRow(d, 2), QString(" 1:ADD|3"));
        QCOMPARE(UnitRow(d, 3), QString("|"));
        QCOMPARE(TerminalColumn(d, 2).first(), kNonset);
        QVERIFY(IsRed(UnitsGrid(d), 1, 1));
        QVERIFY(IsRed(TerminalGrid(d), 0, 3));
        QVERIFY(!IsRed(UnitsGrid(d), 0, 1));
        QCOMPARE(editor.outputRefs()[0], 2);

        // Copy with Ctrl+C, paste with Ctrl+V onto an empty unit.
        ClickCell(UnitsGrid(d), 0, 1);
        // Ctrl+C on MUL, then Ctrl+V on empty unit 5: the copy takes position 2, the smallest free
        // one, since MUL holds 1 and ADD holds 3.
        QTest::keyClick(UnitsGrid(d), Qt::Key_C, Qt::ControlModifier);
        ClickCell(UnitsGrid(d), 4, 1);
        QVERIFY(
            Boxes([&] { QTest::keyClick(UnitsGrid(d), Qt::Key_V, Qt::ControlModifier); }).empty());
        QCOMPARE(UnitRow(d, 5), QString(" 3:MUL|2"));
        // Copy of an empty unit, and delete all refused and then done.
        ClickCell(UnitsGrid(d), 9, 1);
        QCOMPARE(Texts(Boxes([&] { Action(d, "copyUnitAction")->trigger(); })),
                 QStringList{"The unit to be copied does not have a formula."});
        // Cancel leaves every unit in place. The next trigger, answered OK, clears units 1 to 5
        // and drops AO1's reference to 0.
        Boxes([&] { Action(d, "deleteAllUnitsAction")->trigger(); }, {QMessageBox::Cancel});
        QCOMPARE(UnitRow(d, 1), QString(" 3:MUL|1"));
        QCOMPARE(Texts(Boxes([&] { Action(d, "deleteAllUnitsAction")->trigger(); })),
                 QStringList{"Delete all units?"});
        for (int u = 1; u <= 5; ++u)
            QCOMPARE(UnitRow(d, u), QString("|"));
        QCOMPARE(editor.outputRefs()[0], 0);
        QCOMPARE(UnitView(core.image(), 1).formula(), kMul); // nothing applied yet
    }

    void okIsRefusedWithEachValidationMessage()
    {
        const struct {
            const char* name;
            int position; // where the dialog opens
            std::function<void(TCore&)> setUp;
            // Each case sets up a core, opens the dialog at a position, and names the only warning
            // OK may show. The empty core opens at 7, so unit 1 has a position but no formula.
            const char* message;
        } cases[] = {
            {"unset terminal", 0,
             [](TCore& core) {
                 Program(core, {{1, kAdd, 1}});
                 ConfigImage image = core.image();
                 // Writing kUnsetSource straight into the image leaves H1 unset without going
                 // through the editor's rules.
                 UnitRecordRef(image, 1).setSource(0, kUnsetSource);
                 core.replaceImage(image);
             },
             "There is an input terminal that has not been configured."},
            {"position without formula", 7, [](TCore&) {},
             "Input of unit information is not complete."},
            {"two units at one position", 0,
             [](TCore& core) {
                 Program(core, {{1, kAdd, 1}, {2, kAdd, 2}});
             },
             "Multiple identical display positions are in use."},
        };
        for (const auto& c : cases) {
            TCore core;
            c.setUp(core);
            Shown shown(core, c.position);
            QVERIFY(shown.ok);
            QWidget* d = &shown.dialog;
            if (QString(c.name) == "two units at one position") {
                // Typing 1 into unit 2's position puts both units at 1 in the dialog only; the
                // core still holds positions 1 and 2.
                ClickCell(UnitsGrid(d), 1, 2);
                TypeIntoCell(UnitsGrid(d), "1");
            }
            // The units and the modified flag are taken before OK, so the test can prove that a
            // refused OK writes nothing.
            const ConfigImage before = core.image();
            const bool modified = core.modified();
            const auto boxes = Boxes([&] { Click(d, "okButton"); });
            QCOMPARE(boxes.size(), 1u);
            QCOMPARE(boxes[0].text, QString(c.message));
            QCOMPARE(boxes[0].title, QString("Warning"));
            QCOMPARE(boxes[0].icon, QMessageBox::Warning);
            QCOMPARE(boxes[0].buttons, QStringList{"OK"});
            QVERIFY2(shown.dialog.isVisible(), c.name);
            QVERIFY2(before.units == core.image().units, c.name);
            QCOMPARE(core.modified(), modified);
        }
    }

    void applyThenCancelAndTheClosingQuery()
    {
        TCore core;
        Shown shown(core, 7);
        QVERIFY(shown.ok);
        QWidget* d = &shown.dialog;
        // An empty core opened at 7 shows unit 1 without a formula but with position 7 already
        // filled in.
        QCOMPARE(UnitRow(d, 1), QString("|7"));
        // Nothing edited: Cancel closes without a question.
        QVERIFY(Boxes([&] { Click(d, "cancelButton"); }).empty());
        QVERIFY(!shown.dialog.isVisible());

        shown.dialog.loadForPosition(7);
        shown.dialog.show();
        Refocus();
        QVERIFY(ChooseFormula([&] { QTest::keyClick(UnitsGrid(d), Qt::Key_Return); }, " 1:ADD"));
        // The spy sees one imageChanged from Apply. The image gains ADD at 7, and the dialog's own
        // modified flag clears while it stays open.
        QSignalSpy changes(&core, &TCore::imageChanged);
        QVERIFY(Boxes([&] { Click(d, "applyButton"); }).empty());
        QCOMPARE(changes.count(), 1);
        QCOMPARE(UnitView(core.image(), 1).formula(), kAdd);
        QCOMPARE(UnitView(core.image(), 1).position(), 7);
        QVERIFY(core.modified());
        QVERIFY(shown.dialog.isVisible());
        QVERIFY(!shown.dialog.editor().modified());
        // After Apply nothing is pending, so Cancel closes without asking.
        QVERIFY(Boxes([&] { Click(d, "cancelButton"); }).empty());
        QVERIFY(!shown.dialog.isVisible());

        // With an edit: Cancel, Escape and the close box ask; only Yes closes.
        const std::vector<std::pair<const char*, std::function<void()>>> closers = {
            {"Cancel", [&] { Click(d, "cancelButton"); }},
            {"Escape", [&] { QTest::keyClick(UnitsGrid(d), Qt::Key_Escape); }},
            {"close box", [&] { shown.dialog.close(); }},
        };
        // Each closing path is tried on a fresh edit: No keeps the dialog open, Yes closes it, and
        // the image keeps the position 7 applied above.
        for (const auto& [name, close] : closers) {
            shown.dialog.loadForPosition(0);
            shown.dialog.show();
            Refocus();
            ClickCell(UnitsGrid(d), 0, 2);
            // Position 9 is the pending edit that closing must drop.
            QVERIFY(ChoosePosition([&] { QTest::keyClick(UnitsGrid(d), Qt::Key_Return); }, 9));
            const auto no = Boxes(close, {QMessageBox::No});
            QCOMPARE(no.size(), 1u);
            QCOMPARE(no[0].text, QString("Stop editing the unit?"));
            QCOMPARE(no[0].title, QString("Warning"));
            QCOMPARE(no[0].icon, QMessageBox::Warning);
            QCOMPARE(no[0].buttons.size(), 2);
            QVERIFY2(shown.dialog.isVisible(), name);
            QCOMPARE(Boxes(close, {QMessageBox::Yes}).size(), 1u);
            QVERIFY2(!shown.dialog.isVisible(), name);
            QCOMPARE(UnitView(core.image(), 1).position(), 7); // the edit is dropped
        }

        // OK applies and closes.
        shown.dialog.loadForPosition(0);
        shown.dialog.show();
        Refocus();
        ClickCell(UnitsGrid(d), 0, 2);
        QVERIFY(ChoosePosition([&] { QTest::keyClick(UnitsGrid(d), Qt::Key_Return); }, 9));
        // OK applies without any box and closes, so position 9 reaches the image.
        QVERIFY(Boxes([&] { Click(d, "okButton"); }).empty());
        QVERIFY(!shown.dialog.isVisible());
        QCOMPARE(UnitView(core.image(), 1).position(), 9);
    }

    // Enter on a button with the focus presses that button: OK applies and closes, the formula
    // list's Cancel leaves the formula as it was (Enter there went to its OK, the default).
    void enterPressesTheFocusedButton()
    {
        TCore core;
        Program(core, {{1, kAdd, 1}});
        Shown shown(core, 1);
        QVERIFY(shown.ok);
        QWidget* d = &shown.dialog;
        bool listCancelled = false;
        QVERIFY(WithModal([&] { QTest::keyClick(UnitsGrid(d), Qt::Key_Return); },
                          [&](QWidget* list) {
                              auto* formulas = qobject_cast<TForm_Operation*>(list);
                              // The last row is made current so that, had Enter reached the list's
                              // default OK, unit 1's formula would have changed. Finding ADD
                              // unchanged proves that Cancel took the key.
                              formulas->list()->setCurrentRow(formulas->list()->count() - 1);
                              QPushButton* cancel = Button(list, "cancelButton");
                              cancel->setFocus();
                              QTest::keyClick(cancel, Qt::Key_Return);
                              listCancelled =
                                  !list->isVisible() && formulas->result() == QDialog::Rejected;
                              // If the key did not close the list, it is closed here so that
                              // WithModal can return.
                              if (list->isVisible())
                                  list->close();
                          }));
        Refocus();
        QVERIFY(listCancelled);
        QCOMPARE(UnitRow(d, 1), QString(" 1:ADD|1"));

        ClickCell(UnitsGrid(d), 0, 2);
        QVERIFY(ChoosePosition([&] { QTest::keyClick(UnitsGrid(d), Qt::Key_Return); }, 9));
        QPushButton* ok = Button(d, "okButton");
        // Both Return and the keypad Enter are tried. The dialog is shown again before each press,
        // and the pending position 9 is applied by the first.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            shown.dialog.show();
            Refocus();
            ok->setFocus();
            QVERIFY(Boxes([&] { QTest::keyClick(ok, key); }).empty());
            QVERIFY(!shown.dialog.isVisible());
            QCOMPARE(shown.dialog.result(), int(QDialog::Accepted));
            QCOMPARE(UnitView(core.image(), 1).position(), 9);
        }
    }

    // The menu of a terminal shows its value now checked, and the submenu that holds it.
    void theTerminalMenuChecksTheValueNow()
    {
        TCore core;
        Program(core, {{1, kAdd, 1}},
                [](UnitEditorModel& editor) { Wire(editor, 1, 0, 9112); }); // H1 from AI2
        Shown shown(core, 1);
        QVERIFY(shown.ok);
        QWidget* d = &shown.dialog;
        // Collects checked items from the top menu and one level of submenus, reading the actions
        // directly so that no submenu has to open, then closes the menus.
        const auto checkedIn = [&](int row) {
            QStringList checked;
            QTimer timer;
            timer.setInterval(0);
            QObject::connect(&timer, &QTimer::timeout, [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                for (const QAction* a : menu->actions()) {
                    if (a->isChecked())
                        checked << Plain(a->text());
                    if (a->menu())
                        for (const QAction* item : a->menu()->actions())
                            if (item->isChecked())
                                checked << "  " + Plain(item->text());
                }
                CloseMenus();
            });
            ClickCell(TerminalGrid(d), row, 2);
            timer.start();
            OpenMenuKey(d);
            timer.stop();
            Refocus();
            return checked;
        };
        // H1, wired to 9112, checks both its section heading and the item; H2, holding a fixed
        // value, checks kFixedPara at the top level.
        QCOMPARE(checkedIn(0), (QStringList{"5. ANALOG INPUT  ", "  9112:AI2"}));
        QCOMPARE(checkedIn(1), QStringList{kFixedPara});
    }

    void undoAndRedoAcrossADelete()
    {
        TCore core;
        Program(core, {{1, kMul, 1}, {2, kSub, 2}, {3, kAdd, 3}},
                [](UnitEditorModel& editor) { Wire(editor, 3, 0, 2); });
        Shown shown(core);
        QVERIFY(shown.ok);
        QWidget* d = &shown.dialog;
        // A freshly loaded dialog has nothing to undo or redo.
        QVERIFY(!Action(d, "undoAction")->isEnabled());
        QVERIFY(!Action(d, "redoAction")->isEnabled());

        ClickCell(UnitsGrid(d), 1, 1);
        // The default answer, OK, confirms the delete, so SUB goes.
        Boxes([&] { QTest::keyClick(UnitsGrid(d), Qt::Key_Delete); });
        QCOMPARE(UnitRow(d, 2), QString(" 1:ADD|3"));
        QCOMPARE(TerminalColumn(d, 2).first(), kNonset);
        QVERIFY(Action(d, "undoAction")->isEnabled());

        // The current cell is moved to unit 21 so that the test can see undo bring it back to unit
        // 2.
        ClickCell(UnitsGrid(d), 20, 1);
        // Ctrl+Z restores SUB and ADD's wiring, clears the modified flag, and disables undo again
        // because nothing is left to undo.
        QTest::keyClick(UnitsGrid(d), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(UnitRow(d, 2), QString(" 2:SUB|2"));
        QCOMPARE(UnitRow(d, 3), QString(" 1:ADD|3"));
        QCOMPARE(UnitsGrid(d)->currentIndex().row(), 1); // back on the unit of the edit
        QCOMPARE(TerminalColumn(d, 1), QStringList(4, "% format"));
        QVERIFY(!shown.dialog.editor().modified());
        QVERIFY(!Action(d, "undoAction")->isEnabled());
        ClickCell(UnitsGrid(d), 2, 1);
        QCOMPARE(TerminalColumn(d, 2).first(), QString("2:UNIT2 ( 2:SUB)"));

        // Ctrl+Y repeats the delete; afterwards redo is disabled and the dialog is modified again.
        QTest::keyClick(UnitsGrid(d), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(UnitRow(d, 2), QString(" 1:ADD|3"));
        QCOMPARE(TerminalColumn(d, 2).first(), kNonset);
        QVERIFY(shown.dialog.editor().modified());
        QVERIFY(!Action(d, "redoAction")->isEnabled());
    }

    void japaneseTexts()
    {
        SetDisplayLanguage(Language::Japanese);
        TCore core;
        Program(core, {{1, kAdd, 1}});
        Shown shown(core);
        QVERIFY(shown.ok);
        QWidget* d = &shown.dialog;
        // Qt replaces the [*] placeholder in a window title with the modified marker.
        QCOMPARE(shown.dialog.windowTitle(), QString("ユニット登録・修正[*]"));
        QStringList titles;
        for (QTableView* grid : {UnitsGrid(d), TerminalGrid(d)})
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                titles << grid->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"ユニット番号", "演算式", "表示位置", "内部端子",
                                      "データ形式", "設定データ", "固定データ"}));
        QStringList hints;
        for (const char* name : {"copyUnitAction", "pasteUnitAction", "insertUnitAction",
                                 "deleteUnitAction", "deleteAllUnitsAction"})
            hints << Action(d, name)->toolTip();
        QCOMPARE(hints, (QStringList{"ユニットコピー", "ユニット貼り付け", "ユニット挿入",
                                     "ユニット削除", "ユニット全削除"}));
        QCOMPARE(Button(d, "cancelButton")->text(), QString("キャンセル"));
        QCOMPARE(Button(d, "applyButton")->text(), QString("適用"));
        QCOMPARE(Panel(d, 0), QString("演算式欄を選択中です"));
        QCOMPARE(TerminalColumn(d, 1), QStringList(4, "%形"));

        ClickCell(UnitsGrid(d), 0, 1);
        const auto boxes =
            Boxes([&] { Action(d, "deleteUnitAction")->trigger(); }, {QMessageBox::Cancel});
        QCOMPARE(boxes.size(), 1u);
        QCOMPARE(boxes[0].text, QString("選択中のユニットを削除してもよろしいですか？"));
        QCOMPARE(boxes[0].title, QString("確認"));
        QVERIFY(boxes[0].buttons.contains("キャンセル"));
        ClickCell(UnitsGrid(d), 1, 1);
        const auto warning = Boxes([&] { Action(d, "copyUnitAction")->trigger(); });
        QCOMPARE(warning.size(), 1u);
        QCOMPARE(warning[0].title, QString("警告"));
        QCOMPARE(warning[0].text, QString("コピーするユニットが未使用状態です"));
        QString listTitle;
        // The formula list is opened modally and cancelled, while the position list's title is
        // read through positionDialog() without opening it.
        QVERIFY(WithModal([&] { QTest::keyClick(UnitsGrid(d), Qt::Key_Return); },
                          [&](QWidget* modal) {
                              listTitle = modal->windowTitle();
                              Click(modal, "cancelButton");
                          }));
        QCOMPARE(listTitle, QString("演算式選択"));
        QCOMPARE(shown.dialog.positionDialog()->windowTitle(), QString("表示位置選択"));
    }

    void keyboardAndAccessibleNames()
    {
        TCore core;
        Program(core, {{1, kAdd, 1}});
        Shown shown(core);
        QVERIFY(shown.ok);
        QWidget* d = &shown.dialog;
        // Arrows move through the cells; the unit-number column is never current.
        QTest::keyClick(UnitsGrid(d), Qt::Key_Right);
        QCOMPARE(UnitsGrid(d)->currentIndex().column(), 2);
        QCOMPARE(Panel(d, 0), QString("A Display position cell is selected."));
        // Two Lefts from column 2 end on column 1, not column 0.
        QTest::keyClick(UnitsGrid(d), Qt::Key_Left);
        QTest::keyClick(UnitsGrid(d), Qt::Key_Left);
        QCOMPARE(UnitsGrid(d)->currentIndex().column(), 1);
        // Down makes the empty unit 2 current, so the format column goes blank; Up brings back
        // ADD's formats.
        QTest::keyClick(UnitsGrid(d), Qt::Key_Down);
        QCOMPARE(shown.dialog.editor().currentUnit(), 2);
        QCOMPARE(TerminalColumn(d, 1), QStringList(4, ""));
        QTest::keyClick(UnitsGrid(d), Qt::Key_Up);
        QCOMPARE(TerminalColumn(d, 1), QStringList(4, "% format"));

        // Into the terminal grid; the unset hint follows the grid with the keyboard.
        TerminalGrid(d)->setFocus();
        // Focus alone makes the terminal grid the model's active grid, reported as 2.
        QCOMPARE(shown.dialog.editor().activeGrid(), 2);
        QCOMPARE(Panel(d, 0), QString("A Setting data cell is selected."));
        QTest::keyClick(TerminalGrid(d), Qt::Key_Right);
        QCOMPARE(Panel(d, 0), QString("A Fixed data cell is selected."));
        QTest::keyClick(TerminalGrid(d), Qt::Key_Down);
        QCOMPARE(TerminalGrid(d)->currentIndex().row(), 1);
        // Typing on an editable cell starts the edit; Escape leaves it as it was.
        QTest::keyClicks(TerminalGrid(d), "4");
        QLineEdit* editor = OpenEditor();
        QVERIFY(editor && editor->isVisible());
        QTest::keyClick(editor, Qt::Key_Escape);
        QCOMPARE(Cell(TerminalGrid(d), 1, 3), QString("0.0"));
        QVERIFY(shown.dialog.isVisible());
        QVERIFY(!shown.dialog.editor().modified());

        // Tab leaves the terminal grid for OK, Cancel and Apply, which show their focus; Shift+Tab
        // comes back.
        auto* ok = static_cast<QPushButton*>(nullptr);
        for (QPushButton* b : d->findChildren<QPushButton*>("okButton"))
            if (b->window() == d)
                ok = b;
        TerminalGrid(d)->setFocus();
        // Tab order runs from the terminal grid to OK and then Cancel, and two Backtabs lead from
        // Cancel back to the grid.
        QTest::keyClick(TerminalGrid(d), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ok));
        QVERIFY(ok->focusPolicy() & Qt::TabFocus);
        QTest::keyClick(ok, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("cancelButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(TerminalGrid(d)));
        // Also from a cell being typed in: Tab takes the value and goes on to OK.
        TerminalGrid(d)->setCurrentIndex(TerminalGrid(d)->model()->index(1, 3));
        QTest::keyClicks(TerminalGrid(d), "4");
        QLineEdit* typing = OpenEditor();
        QVERIFY(typing);
        QTest::keyClick(typing, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ok));
        QCOMPARE(Cell(TerminalGrid(d), 1, 3), QString("4.0"));

        // Every control can be named by assistive technology.
        for (QWidget* w : d->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->focusPolicy() == Qt::NoFocus)
                continue;
            if (qobject_cast<QAbstractScrollArea*>(w->parentWidget()))
                continue; // a viewport's own scroll bars and corner
            QString name = w->accessibleName();
            if (auto* button = qobject_cast<QAbstractButton*>(w))
                name += button->text();
            QVERIFY2(!name.isEmpty(),
                     qPrintable(w->metaObject()->className() + QString(" ") + w->objectName()));
        }
        // Tool buttons take their text from their default action, so that action's text must not
        // be empty.
        for (QToolButton* b : d->findChildren<QToolButton*>())
            if (b->defaultAction())
                QVERIFY(!b->defaultAction()->text().isEmpty());
    }

    void buildsTheDenseProgramWithTheWindowsAlone_data()
    {
        // The build runs once per language; captions change, but ChooseCode finds items by code.
        QTest::addColumn<int>("language");
        QTest::newRow("English") << int(Language::English);
        QTest::newRow("Japanese") << int(Language::Japanese);
    }

    void buildsTheDenseProgramWithTheWindowsAlone()
    {
        // From an empty configuration: 50 units, every terminal wired, through the lists and the
        // signal menus only.
        QFETCH(int, language);
        SetDisplayLanguage(static_cast<Language>(language));
        // DenseProgram supplies only the expected sources. Each unit gets ADD and, by the
        // smallest-free-position rule, position u, which the final loop checks.
        const ConfigImage dense = DenseProgram();
        TCore core;
        Shown shown(core);
        QVERIFY(shown.ok);
        QWidget* d = &shown.dialog;
        // The formula caption comes from the definitions, so it matches the list in either
        // language.
        const QString add = QString::fromStdString(FormulaLabel(core.definitions(), kAdd));
        for (int u = 1; u <= 50; ++u) {
            ClickCell(UnitsGrid(d), u - 1, 1);
            QVERIFY(ChooseFormula([&] { QTest::keyClick(UnitsGrid(d), Qt::Key_Return); }, add));
        }
        for (int u = 1; u <= 50; ++u) {
            ClickCell(UnitsGrid(d), u - 1, 1);
            for (int t = 0; t < 4; ++t) {
                ClickCell(TerminalGrid(d), t, 2);
                // Each terminal's code is read from the dense program and chosen by the data
                // stored in the menu action, not by its caption.
                const int code = UnitView(dense, u).source(t);
                QVERIFY2(ChooseCode([&] { OpenMenuKey(d); }, code),
                         qPrintable(QStringLiteral("unit %1 t%2 code %3").arg(u).arg(t).arg(code)));
            }
        }
        // OK shows no box only if every terminal is wired and every position is distinct.
        QVERIFY(Boxes([&] { Click(d, "okButton"); }).empty());
        QVERIFY(!shown.dialog.isVisible());
        for (int u = 1; u <= 50; ++u) {
            const UnitView unit(core.image(), u);
            QCOMPARE(unit.formula(), kAdd);
            QCOMPARE(unit.position(), u);
            for (int t = 0; t < 4; ++t)
                QCOMPARE(unit.source(t), UnitView(dense, u).source(t));
        }
    }

    void savedFileEqualsTheCommandLines()
    {
        // The same edits through the dialog and through `vk6 unit` write the same bytes.
        QTemporaryDir dir;
        // Three files in a temporary directory: the base made by vk6 new, a copy edited by command
        // lines, and the base edited in the dialog and saved under a new name.
        const std::string base = dir.filePath("base.VK6").toStdString();
        const std::string viaCli = dir.filePath("cli.VK6").toStdString();
        const std::string viaWindow = dir.filePath("window.VK6").toStdString();
        QCOMPARE(Vk6({"new", base}).status, 0);
        QVERIFY(QFile::copy(QString::fromStdString(base), QString::fromStdString(viaCli)));
        // Each line mirrors an edit the window makes below: unit 1 ADD at 12 with H1 from 9111 and
        // P1 fixed at 12.3, unit 2 MUL with H2 from unit 1, and unit 3 AND with H1's fixed data
        // set to 1.
        const std::vector<std::vector<std::string>> lines = {
            {"unit", viaCli, "1", "--formula", "1", "--position", "12", "--source", "H1=9111",
             "--fixed", "P1=12.3"},
            {"unit", viaCli, "2", "--formula", "3", "--source", "H2=1"},
            {"unit", viaCli, "3", "--formula", "27", "--fixed", "H1=1"},
        };
        for (const auto& line : lines) {
            const CliRun run = Vk6(line);
            QVERIFY2(run.status == 0, run.err.c_str());
        }

        TCore core;
        QVERIFY(core.open(base));
        Shown shown(core);
        QVERIFY(shown.ok);
        QWidget* d = &shown.dialog;
        // The dialog opens on unit 1's formula cell, so Enter opens its formula list straight
        // away.
        const auto enter = [&] { QTest::keyClick(UnitsGrid(d), Qt::Key_Return); };
        QVERIFY(ChooseFormula(enter, " 1:ADD"));
        ClickCell(UnitsGrid(d), 0, 2);
        QVERIFY(ChoosePosition(enter, 12));
        ClickCell(TerminalGrid(d), 0, 2);
        QVERIFY(ChooseInMenu([&] { OpenMenuKey(d); }, {"5. ANALOG INPUT  ", "9111:AI1"}));
        ClickCell(TerminalGrid(d), 2, 3);
        TypeIntoCell(TerminalGrid(d), "12.3");
        ClickCell(UnitsGrid(d), 1, 1);
        QVERIFY(ChooseFormula(enter, " 3:MUL"));
        ClickCell(TerminalGrid(d), 1, 2);
        QVERIFY(ChooseInMenu([&] { OpenMenuKey(d); },
                             {"8. COMP. UNIT OUTPUT DATA  ", "1:UNIT1 ( 1:ADD)"}));
        ClickCell(UnitsGrid(d), 2, 1);
        QVERIFY(ChooseFormula(enter, "27:AND"));
        ClickCell(TerminalGrid(d), 0, 3);
        QVERIFY(ChooseInMenu([&] { OpenMenuKey(d); }, {"1:ON"}));
        QVERIFY(Boxes([&] { Click(d, "okButton"); }).empty());
        QVERIFY(!shown.dialog.isVisible());
        QVERIFY(core.save(viaWindow));

        QFile a(QString::fromStdString(viaCli));
        QFile b(QString::fromStdString(viaWindow));
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const QByteArray cliBytes = a.readAll();
        QFile unedited(QString::fromStdString(base));
        QVERIFY(unedited.open(QIODevice::ReadOnly));
        // The command-line file must differ from the base, so the byte comparison cannot pass on
        // two unedited files.
        QVERIFY(cliBytes != unedited.readAll());
        QCOMPARE(b.readAll(), cliBytes);
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs the slots; the moc include
// provides their meta-object.
QTEST_MAIN(UnitEditorWindowTest)
#include "UnitEditorWindowTest.moc"
