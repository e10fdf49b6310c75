#include "units/ui/Unitregistration.h"

#include "document/UCore.h"
#include "model/DisplayLanguage.h"
#include "model/Language.h"
#include "uikit/ButtonKeys.h"
#include "uikit/DrawnIcon.h"
#include "uikit/EventHook.h"
#include "uikit/MonospacedFont.h"
#include "uikit/UiText.h"
#include "units/UnitEditor.h"
#include "units/UnitRecord.h"
#include "units/ui/Unitplace.h"
#include "units/ui/Unitselection.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace vk6 {
namespace {

constexpr BiText kCaption{"ユニット登録・修正", "Unit register/edit"};
constexpr BiText kUnitGroup{"ユニット情報", "Unit information"};
constexpr BiText kTerminalGroup{"端子設定", "Terminal settings"};
constexpr BiText kUnitColumns[3] = {
    {"ユニット番号", "Unit NO."}, {"演算式", "Formula"}, {"表示位置", "Display position"}};
constexpr BiText kTerminalColumns[4] = {{"内部端子", "Input lines"},
                                        {"データ形式", "Data format"},
                                        {"設定データ", "Setting data"},
                                        {"固定データ", "Fixed data"}};
constexpr BiText kCopyUnit{"ユニットコピー", "Copy unit"};
constexpr BiText kPasteUnit{"ユニット貼り付け", "Paste unit"};
constexpr BiText kInsertUnit{"ユニット挿入", "Insert unit"};
constexpr BiText kDeleteUnit{"ユニット削除", "Delete unit"};
constexpr BiText kDeleteAllUnits{"ユニット全削除", "Delete all units"};
constexpr BiText kUndo{"元に戻す", "Undo"};
constexpr BiText kRedo{"やり直し", "Redo"};
constexpr BiText kToolBar{"ユニット操作", "Unit commands"};
constexpr BiText kOk{"OK", "OK"};
constexpr BiText kCancel{"キャンセル", "Cancel"};
constexpr BiText kApply{"適用", "Apply"};
constexpr BiText kWarning{"警告", "Warning"};
constexpr BiText kConfirm{"確認", "Confirm"};
constexpr BiText kCellPanel{"選択中の欄", "Selected cell"};
constexpr BiText kHowPanel{"変更のしかた", "How to change it"};

constexpr int kUnitColumnWidth = 187;
constexpr int kTerminalColumnWidths[4] = {100, 115, 272, 92};
constexpr int kRowHeight = 22;
constexpr int kUnitEditLength = 2;
constexpr int kFixedEditLength = 7;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// ---- Toolbar glyphs: unit boxes, drawn on a 24-pixel square ------------------------------------

void UnitBox(QPainter& p, const QRectF& box)
{
    p.setPen(QPen(QColor(40, 60, 100), 1.5));
    p.setBrush(QColor(230, 236, 248));
    p.drawRect(box);
    p.drawLine(QPointF(box.left() + 3, box.center().y()),
               QPointF(box.right() - 3, box.center().y()));
}

QIcon CopyIcon()
{
    return DrawnIcon(24, [](QPainter& p) {
        UnitBox(p, QRectF(3, 3, 12, 12));
        UnitBox(p, QRectF(9, 9, 12, 12));
    });
}

QIcon PasteIcon()
{
    return DrawnIcon(24, [](QPainter& p) {
        p.setPen(QPen(QColor(120, 80, 30), 1.5));
        p.setBrush(QColor(215, 180, 120));
        p.drawRoundedRect(QRectF(2, 4, 14, 17), 2, 2);
        UnitBox(p, QRectF(9, 9, 12, 12));
    });
}

QIcon InsertIcon()
{
    return DrawnIcon(24, [](QPainter& p) {
        UnitBox(p, QRectF(2, 6, 12, 12));
        p.setPen(QPen(QColor(30, 140, 60), 3));
        p.drawLine(QPointF(18, 7), QPointF(18, 19));
        p.drawLine(QPointF(12, 13), QPointF(24, 13));
    });
}

QIcon DeleteIcon(bool all)
{
    return DrawnIcon(24, [all](QPainter& p) {
        if (all)
            UnitBox(p, QRectF(6, 2, 12, 12));
        UnitBox(p, QRectF(2, 6, 12, 12));
        p.setPen(QPen(QColor(200, 40, 30), 3));
        p.drawLine(QPointF(12, 12), QPointF(22, 22));
        p.drawLine(QPointF(22, 12), QPointF(12, 22));
    });
}

QIcon TurnIcon(bool back)
{
    return DrawnIcon(24, [back](QPainter& p) {
        p.save();
        if (!back) {
            p.translate(24, 0);
            p.scale(-1, 1);
        }
        QPainterPath path;
        path.moveTo(20, 19);
        path.cubicTo(20, 6, 10, 5, 6, 10);
        p.setPen(QPen(QColor(40, 90, 170), 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        QPainterPath head;
        head.moveTo(2, 6);
        head.lineTo(10, 14);
        head.lineTo(3, 15);
        head.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 90, 170));
        p.drawPath(head);
        p.restore();
    });
}

// ---- What the model asks, as message boxes ------------------------------------------------------

class WindowPrompts : public EditorPrompts {
public:
    explicit WindowPrompts(QWidget* parent) : m_parent(parent) {}

    void warn(const std::string& text) override
    {
        QMessageBox box(QMessageBox::Warning, Tr(kWarning), Q(text), QMessageBox::Ok, m_parent);
        box.exec();
    }

    bool confirm(const std::string& text) override
    {
        QMessageBox box(QMessageBox::Question, Tr(kConfirm), Q(text),
                        QMessageBox::Ok | QMessageBox::Cancel, m_parent);
        box.button(QMessageBox::Cancel)->setText(Tr(kCancel));
        box.setDefaultButton(QMessageBox::Ok);
        return box.exec() == QMessageBox::Ok;
    }

    bool askYesNo(const std::string& text) override
    {
        QMessageBox box(QMessageBox::Warning, Tr(kWarning), Q(text),
                        QMessageBox::Yes | QMessageBox::No, m_parent);
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }

private:
    QWidget* m_parent;
};

// ---- Typing ------------------------------------------------------------------------------------

// Discards the typed characters a cell refuses before they reach the grid or the cell editor.
// Keys that type nothing printable (Backspace, Enter, Tab, Escape, cursor movement, shortcuts) are
// left alone.
class KeyFilter : public QObject {
public:
    KeyFilter(QObject* parent, std::function<bool(char)> accepts)
        : QObject(parent), m_accepts(std::move(accepts))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (text.isEmpty() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        const char16_t c = text.at(0).unicode();
        if (c < 0x20 || c == 0x7F)
            return false;
        return !m_accepts(c < 0x80 ? static_cast<char>(c) : '\0');
    }

private:
    std::function<bool(char)> m_accepts;
};

// A cell editor of at most `maxLength` characters with the grid's key filter. A text left as it
// was is not handed on (opening and leaving an editor is no edit).
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(int maxLength, QObject* keyFilter, QObject* parent)
        : QStyledItemDelegate(parent), m_maxLength(maxLength), m_keyFilter(keyFilter)
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex&) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setMaxLength(m_maxLength);
        editor->setFrame(false);
        editor->setAlignment(Qt::AlignCenter);
        editor->setFont(option.font);
        editor->installEventFilter(m_keyFilter);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QLineEdit*>(editor)->setText(index.data().toString());
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override
    {
        const QString text = static_cast<QLineEdit*>(editor)->text();
        if (text != index.data().toString())
            model->setData(index, text);
    }

private:
    int m_maxLength;
    QObject* m_keyFilter;
};

// ---- The two grids as views of the model --------------------------------------------------------

QVariant RowColour(bool red)
{
    return QBrush(red ? Qt::red : Qt::black);
}

QVariant CellBackground(bool window)
{
    return QApplication::palette().brush(window ? QPalette::Base : QPalette::Button);
}

// A grid's table over the editor's working copy: `edited` runs after each typed change.
class EditorTable : public QAbstractTableModel {
public:
    EditorTable(UnitEditorModel& editor, std::function<void()> edited, QObject* parent)
        : QAbstractTableModel(parent), m_editor(editor), m_edited(std::move(edited))
    {
    }

    void refresh() { emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1)); }
    // No more follow-ups once the dialog is going away.
    void detach()
    {
        m_edited = [] {};
    }

protected:
    UnitEditorModel& m_editor;
    std::function<void()> m_edited;
};

// Rows 0..49 are units 1..50; columns: unit number (fixed), formula, display position.
class UnitsTable : public EditorTable {
public:
    using EditorTable::EditorTable;

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : UnitEditorModel::kUnits;
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : 3;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const int unit = index.row() + 1;
        const int column = index.column();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            if (column == 0)
                return QString::asprintf("%2d", unit);
            return Q(column == 1 ? m_editor.formulaText(unit) : m_editor.positionText(unit));
        case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
        case Qt::ForegroundRole: return RowColour(m_editor.unitRowStyle(unit).red);
        case Qt::BackgroundRole:
            return CellBackground(column != 0 && m_editor.unitRowStyle(unit).active);
        default: return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (index.column() == 0)
            return Qt::NoItemFlags; // the fixed unit-number column
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (m_editor.unitCellEditable(index.column()))
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || !m_editor.unitCellEditable(index.column()))
            return false;
        m_editor.typePosition(index.row() + 1, value.toString().toStdString());
        m_edited();
        return true;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 3)
            return Tr(kUnitColumns[section]);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
};

// Rows 0..3 are the terminals H1, H2, P1, P2 of the selected unit; columns: terminal name and
// data format (fixed), setting data, fixed data.
class TerminalsTable : public EditorTable {
public:
    using EditorTable::EditorTable;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : 4;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const int t = index.row();
        const int column = index.column();
        const UnitEditorModel::TerminalRow& row = m_editor.terminalRow(t);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            switch (column) {
            case 0: return QString::fromLatin1(kTerminalNames[t]);
            case 1: return Q(row.format);
            case 2: return Q(row.setting);
            default: return Q(row.fixed);
            }
        case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
        case Qt::ForegroundRole: return RowColour(m_editor.terminalRowStyle(t).red);
        case Qt::BackgroundRole:
            return CellBackground(column >= 2 && m_editor.terminalRowStyle(t).active);
        default: return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (index.column() < 2)
            return Qt::NoItemFlags; // the fixed terminal-name and data-format columns
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (m_editor.terminalCellEditable(index.row(), index.column()))
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || !m_editor.terminalCellEditable(index.row(), index.column()))
            return false;
        m_editor.typeFixed(index.row(), value.toString().toStdString());
        m_edited();
        return true;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
            return Tr(kTerminalColumns[section]);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
};

// A grid: typing never jumps to a cell with a matching text.
class EditorGrid : public QTableView {
public:
    using QTableView::QTableView;
    void keyboardSearch(const QString&) override {}
    bool editing() const { return state() == QAbstractItemView::EditingState; }

protected:
    // Tab in a cell being typed in takes the value and leaves the grid, as Tab does elsewhere in
    // the grid: on to the next control (OK after the terminal grid), not to the next cell.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        const bool next = hint == QAbstractItemDelegate::EditNextItem;
        const bool previous = hint == QAbstractItemDelegate::EditPreviousItem;
        QTableView::closeEditor(editor, next || previous ? QAbstractItemDelegate::NoHint : hint);
        if (next || previous)
            focusNextPrevChild(next);
    }
};

QString MenuCaption(const std::string& text)
{
    return Q(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void FillMenu(QMenu* menu, const std::vector<TerminalMenuItem>& items)
{
    for (const TerminalMenuItem& item : items) {
        // The terminal's value now is checked, and so is the submenu that holds it.
        const auto mark = [&item](QAction* action) {
            if (!item.current)
                return;
            action->setCheckable(true);
            action->setChecked(true);
        };
        if (item.header) {
            QMenu* sub = menu->addMenu(MenuCaption(item.caption));
            mark(sub->menuAction());
            FillMenu(sub, item.children);
            continue;
        }
        QAction* action = menu->addAction(MenuCaption(item.caption));
        mark(action);
        if (item.inert) {
            // Shown for information; it does nothing.
            action->setEnabled(false);
            QFont font = action->font();
            font.setItalic(true);
            action->setFont(font);
            continue;
        }
        action->setEnabled(item.enabled);
        action->setData(item.code);
    }
}

} // namespace

struct TFormRegistration::Private {
    TCore& core;
    TFormRegistration* dialog = nullptr;
    UnitEditorModel editor;
    WindowPrompts prompts;

    UnitsTable* units = nullptr;
    TerminalsTable* terminals = nullptr;
    EditorGrid* unitsGrid = nullptr;
    EditorGrid* terminalGrid = nullptr;
    TForm_Operation* formulaDialog = nullptr;
    TForm_ShowPlace* positionDialog = nullptr;
    QLabel* panel0 = nullptr;
    QLabel* panel1 = nullptr;
    QAction* undo = nullptr;
    QAction* redo = nullptr;
    bool selecting = false; // the grids' current cells are being set from the model

    Private(TCore& c, TFormRegistration* d)
        : core(c), dialog(d), editor(DisplayLanguage(), c.definitions()), prompts(d)
    {
    }

    void buildGrids();
    QToolBar* buildToolBar();
    QWidget* buildButtons();
    QStatusBar* buildStatusBar();

    // Everything shown again from the model: cells, colours, hints, undo and redo.
    void refresh();
    // The grids' current cells set to the model's.
    void selectModelCells();
    bool editing() const { return unitsGrid->editing() || terminalGrid->editing(); }

    void activateUnitCell();
    void activateTerminalCell();
    void chooseFormula();
    void choosePosition();
    void openTerminalMenu(const QPoint& globalPos);
    void runCommand(bool (UnitEditorModel::*command)(EditorPrompts&));
    void stepHistory(bool back);
    void applyEdits(bool close);
    bool gridEvent(QObject* watched, QEvent* event);
};

void TFormRegistration::Private::buildGrids()
{
    QFont font = MonospacedFont();
    font.setPixelSize(13);
    const auto setUp = [&](EditorGrid* grid, QAbstractItemModel* model, const BiText& name) {
        grid->setModel(model);
        grid->setFont(font);
        grid->setAccessibleName(Tr(name));
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setSelectionBehavior(QAbstractItemView::SelectItems);
        grid->setWordWrap(false);
        grid->setTabKeyNavigation(false);
        grid->verticalHeader()->hide();
        grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
        grid->horizontalHeader()->setFixedHeight(kRowHeight);
        grid->horizontalHeader()->setSectionsClickable(false);
        grid->horizontalHeader()->setHighlightSections(false);
        grid->horizontalHeader()->setStretchLastSection(true);
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
    };

    units = new UnitsTable(
        editor, [this] { refresh(); }, dialog);
    unitsGrid = new EditorGrid(dialog);
    unitsGrid->setObjectName(QStringLiteral("unitsGrid"));
    setUp(unitsGrid, units, kUnitGroup);
    for (int c = 0; c < 3; ++c)
        unitsGrid->setColumnWidth(c, kUnitColumnWidth);
    // Only the position column is typed in; Enter and a double click open the selection lists.
    unitsGrid->setEditTriggers(QAbstractItemView::AnyKeyPressed |
                               QAbstractItemView::EditKeyPressed);
    auto* unitKeys =
        new KeyFilter(dialog, [](char c) { return UnitEditorModel::unitKeyAccepted(c); });
    unitsGrid->setItemDelegate(new CellDelegate(kUnitEditLength, unitKeys, unitsGrid));
    unitsGrid->installEventFilter(unitKeys);

    terminals = new TerminalsTable(
        editor, [this] { refresh(); }, dialog);
    terminalGrid = new EditorGrid(dialog);
    terminalGrid->setObjectName(QStringLiteral("terminalGrid"));
    setUp(terminalGrid, terminals, kTerminalGroup);
    for (int c = 0; c < 4; ++c)
        terminalGrid->setColumnWidth(c, kTerminalColumnWidths[c]);
    terminalGrid->setEditTriggers(QAbstractItemView::AnyKeyPressed |
                                  QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::DoubleClicked);
    terminalGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    terminalGrid->setFixedHeight(kRowHeight * 5 + 2 * terminalGrid->frameWidth());
    auto* terminalKeys = new KeyFilter(dialog, [this](char c) {
        return editor.terminalKeyAccepted(terminalGrid->currentIndex().row(), c);
    });
    terminalGrid->setItemDelegate(new CellDelegate(kFixedEditLength, terminalKeys, terminalGrid));
    terminalGrid->installEventFilter(terminalKeys);

    QObject::connect(unitsGrid->selectionModel(), &QItemSelectionModel::currentChanged, dialog,
                     [this](const QModelIndex& current) {
                         if (selecting || !current.isValid())
                             return;
                         editor.clickUnitCell(current.row() + 1, current.column());
                         refresh();
                     });
    QObject::connect(terminalGrid->selectionModel(), &QItemSelectionModel::currentChanged, dialog,
                     [this](const QModelIndex& current) {
                         if (selecting || !current.isValid())
                             return;
                         editor.clickTerminalCell(current.row(), current.column());
                         refresh();
                     });
    // The right button acts on the current cell (the press has made the cell under it current).
    QObject::connect(unitsGrid, &QWidget::customContextMenuRequested, dialog,
                     [this] { activateUnitCell(); });
    QObject::connect(unitsGrid, &QAbstractItemView::doubleClicked, dialog,
                     [this] { activateUnitCell(); });
    QObject::connect(
        terminalGrid, &QWidget::customContextMenuRequested, dialog,
        [this](const QPoint& at) { openTerminalMenu(terminalGrid->viewport()->mapToGlobal(at)); });
    QObject::connect(terminalGrid, &QAbstractItemView::doubleClicked, dialog,
                     [this] { activateTerminalCell(); }); // a cell that is not typed in
    // The context-menu key and Shift+F10 do what the right button does.
    for (EditorGrid* grid : {unitsGrid, terminalGrid}) {
        for (const QKeySequence& key :
             {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
            auto* shortcut = new QShortcut(key, grid);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            QObject::connect(shortcut, &QShortcut::activated, dialog, [this, grid] {
                if (grid == unitsGrid) {
                    activateUnitCell();
                } else {
                    const QRect cell = grid->visualRect(grid->currentIndex());
                    openTerminalMenu(grid->viewport()->mapToGlobal(cell.bottomLeft()));
                }
            });
        }
    }
    auto* hook = new EventHook(
        dialog, [this](QObject* watched, QEvent* event) { return gridEvent(watched, event); });
    unitsGrid->installEventFilter(hook);
    terminalGrid->installEventFilter(hook);
}

QToolBar* TFormRegistration::Private::buildToolBar()
{
    auto* bar = new QToolBar(dialog);
    bar->setObjectName(QStringLiteral("unitToolBar"));
    bar->setAccessibleName(Tr(kToolBar));
    bar->setIconSize(QSize(24, 24));
    struct Command {
        const char* name;
        const BiText& hint;
        QIcon icon;
        QList<QKeySequence> keys;
        bool (UnitEditorModel::*run)(EditorPrompts&);
    };
    const Command commands[] = {
        {"copyUnitAction", kCopyUnit, CopyIcon(), {QKeySequence::Copy}, &UnitEditorModel::copyUnit},
        {"pasteUnitAction",
         kPasteUnit,
         PasteIcon(),
         {QKeySequence::Paste},
         &UnitEditorModel::pasteUnit},
        {"insertUnitAction",
         kInsertUnit,
         InsertIcon(),
         {QKeySequence(Qt::Key_Insert)},
         &UnitEditorModel::insertUnit},
        {"deleteUnitAction",
         kDeleteUnit,
         DeleteIcon(false),
         {QKeySequence(Qt::Key_Delete)},
         &UnitEditorModel::deleteUnit},
        {"deleteAllUnitsAction",
         kDeleteAllUnits,
         DeleteIcon(true),
         {},
         &UnitEditorModel::deleteAllUnits},
    };
    for (const Command& command : commands) {
        QAction* action = bar->addAction(command.icon, Tr(command.hint));
        action->setObjectName(QString::fromLatin1(command.name));
        action->setToolTip(Tr(command.hint));
        action->setShortcuts(command.keys);
        action->setShortcutContext(Qt::WindowShortcut);
        const auto run = command.run;
        QObject::connect(action, &QAction::triggered, dialog, [this, run] { runCommand(run); });
    }
    bar->addSeparator();
    undo = bar->addAction(TurnIcon(true), Tr(kUndo));
    undo->setObjectName(QStringLiteral("undoAction"));
    undo->setShortcuts({QKeySequence::Undo});
    QObject::connect(undo, &QAction::triggered, dialog, [this] { stepHistory(true); });
    redo = bar->addAction(TurnIcon(false), Tr(kRedo));
    redo->setObjectName(QStringLiteral("redoAction"));
    // Ctrl+Y, and the platform's own redo keys when they differ (one key twice is ambiguous).
    QList<QKeySequence> redoKeys{QKeySequence(Qt::CTRL | Qt::Key_Y)};
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Redo))
        if (!redoKeys.contains(key))
            redoKeys.append(key);
    redo->setShortcuts(redoKeys);
    QObject::connect(redo, &QAction::triggered, dialog, [this] { stepHistory(false); });
    return bar;
}

QWidget* TFormRegistration::Private::buildButtons()
{
    auto* row = new QWidget(dialog);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    const auto button = [&](const BiText& text, const char* name) {
        auto* b = new QPushButton(Tr(text), row);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false); // Enter belongs to the grids, and to a button with the focus
        EnterPressesButton(b);
        layout->addWidget(b);
        return b;
    };
    QPushButton* ok = button(kOk, "okButton");
    QPushButton* cancel = button(kCancel, "cancelButton");
    QPushButton* apply = button(kApply, "applyButton");
    QObject::connect(ok, &QPushButton::clicked, dialog, [this] { applyEdits(true); });
    QObject::connect(apply, &QPushButton::clicked, dialog, [this] { applyEdits(false); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

QStatusBar* TFormRegistration::Private::buildStatusBar()
{
    auto* bar = new QStatusBar(dialog);
    bar->setSizeGripEnabled(true);
    panel0 = new QLabel(bar);
    panel0->setObjectName(QStringLiteral("hintPanel0"));
    panel0->setAccessibleName(Tr(kCellPanel));
    panel0->setTextFormat(Qt::PlainText);
    panel0->setMinimumWidth(200);
    panel1 = new QLabel(bar);
    panel1->setObjectName(QStringLiteral("hintPanel1"));
    panel1->setAccessibleName(Tr(kHowPanel));
    panel1->setTextFormat(Qt::PlainText);
    bar->addWidget(panel0);
    bar->addWidget(panel1, 1);
    return bar;
}

void TFormRegistration::Private::refresh()
{
    units->refresh();
    terminals->refresh();
    const auto [hint0, hint1] = editor.hints();
    panel0->setText(Q(hint0));
    // The first panel grows to its longest text once and keeps that width, so the second one does
    // not jump as the cells change.
    panel0->setMinimumWidth(std::max(panel0->minimumWidth(),
                                     panel0->fontMetrics().horizontalAdvance(panel0->text()) + 12));
    panel1->setText(Q(hint1));
    undo->setEnabled(editor.canUndo());
    redo->setEnabled(editor.canRedo());
    dialog->setWindowModified(editor.modified());
}

void TFormRegistration::Private::selectModelCells()
{
    selecting = true;
    const QModelIndex unit = units->index(editor.currentUnit() - 1, editor.currentUnitColumn());
    unitsGrid->setCurrentIndex(unit);
    unitsGrid->scrollTo(unit);
    terminalGrid->setCurrentIndex(
        terminals->index(editor.currentTerminal(), std::max(2, editor.currentTerminalColumn())));
    selecting = false;
}

void TFormRegistration::Private::activateUnitCell()
{
    if (unitsGrid->editing())
        return;
    if (editor.currentUnitColumn() == 1)
        chooseFormula();
    else
        choosePosition();
}

void TFormRegistration::Private::activateTerminalCell()
{
    const QModelIndex current = terminalGrid->currentIndex();
    if (!current.isValid() || terminalGrid->editing())
        return;
    if (terminals->flags(current) & Qt::ItemIsEditable) {
        terminalGrid->edit(current);
        return;
    }
    const QRect cell = terminalGrid->visualRect(current);
    openTerminalMenu(terminalGrid->viewport()->mapToGlobal(cell.bottomLeft()));
}

void TFormRegistration::Private::chooseFormula()
{
    const int unit = editor.currentUnit();
    formulaDialog->select(editor.formulaListSelection(unit));
    if (formulaDialog->exec() == QDialog::Accepted) {
        const int chosen = formulaDialog->selectedIndex();
        const auto& list = editor.formulaList();
        if (chosen >= 0 && chosen < static_cast<int>(list.size()))
            editor.applyFormula(unit, list[static_cast<std::size_t>(chosen)], prompts);
    }
    refresh();
}

void TFormRegistration::Private::choosePosition()
{
    const int unit = editor.currentUnit();
    QList<int> free;
    for (const int p : editor.positionChoices(unit))
        free.append(p);
    positionDialog->setPositions(free);
    if (positionDialog->exec() == QDialog::Accepted && positionDialog->chosenPosition() != 0)
        editor.choosePosition(unit, positionDialog->chosenPosition());
    refresh();
}

void TFormRegistration::Private::openTerminalMenu(const QPoint& globalPos)
{
    if (terminalGrid->editing())
        return;
    const TerminalMenu menu = editor.terminalMenu();
    if (menu.kind == TerminalMenuKind::None || menu.items.empty())
        return;
    QMenu popup(dialog);
    popup.setObjectName(QStringLiteral("terminalMenu"));
    FillMenu(&popup, menu.items);
    // The keys start from the value now: Right or Enter opens its submenu.
    for (QAction* action : popup.actions())
        if (action->isChecked())
            popup.setActiveAction(action);
    const QAction* chosen = popup.exec(globalPos);
    if (!chosen || !chosen->data().isValid())
        return;
    const int code = chosen->data().toInt();
    if (menu.kind == TerminalMenuKind::Signals)
        editor.chooseSignal(code);
    else
        editor.chooseFixedValue(code);
    refresh();
}

void TFormRegistration::Private::runCommand(bool (UnitEditorModel::*command)(EditorPrompts&))
{
    if (editing())
        return; // the keys belong to the cell editor
    (editor.*command)(prompts);
    refresh();
}

void TFormRegistration::Private::stepHistory(bool back)
{
    if (editing())
        return;
    if (back ? editor.undo() : editor.redo())
        selectModelCells();
    refresh();
}

void TFormRegistration::Private::applyEdits(bool close)
{
    const bool applied = core.applyUnitEditor(editor, prompts);
    refresh();
    if (applied && close && editor.closeQuery(prompts))
        dialog->QDialog::accept();
}

bool TFormRegistration::Private::gridEvent(QObject* watched, QEvent* event)
{
    auto* grid = static_cast<EditorGrid*>(watched);
    switch (event->type()) {
    case QEvent::ContextMenu:
        // The context-menu key has opened the menu through its shortcut already; the window
        // system's context-menu event that follows the key would open a second one.
        return static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
    case QEvent::FocusIn:
        editor.enterGrid(grid == unitsGrid ? 1 : 2);
        refresh();
        return false;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || grid->editing() ||
            key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        if (grid == unitsGrid)
            activateUnitCell();
        else
            activateTerminalCell();
        return true;
    }
    default: return false;
    }
}

TFormRegistration::TFormRegistration(TCore& core, QWidget* parent)
    : QDialog(parent), d(std::make_unique<Private>(core, this))
{
    setObjectName(QStringLiteral("unitRegistration"));
    setWindowTitle(Tr(kCaption) + QStringLiteral("[*]")); // [*]: edits not yet applied
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);

    d->buildGrids();
    QStringList formulas;
    for (const std::string& label : d->editor.formulaList())
        formulas.append(Q(label));
    d->formulaDialog = new TForm_Operation(formulas, this);
    d->positionDialog = new TForm_ShowPlace(this);

    auto* unitGroup = new QGroupBox(Tr(kUnitGroup), this);
    auto* unitLayout = new QVBoxLayout(unitGroup);
    unitLayout->addWidget(d->unitsGrid);
    auto* terminalGroup = new QGroupBox(Tr(kTerminalGroup), this);
    auto* terminalLayout = new QVBoxLayout(terminalGroup);
    terminalLayout->addWidget(d->terminalGrid);

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(6, 0, 6, 6);
    layout->addWidget(d->buildToolBar());
    layout->addWidget(unitGroup, 1);
    layout->addWidget(terminalGroup);
    layout->addWidget(d->buildButtons());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(body, 1);
    outer->addWidget(d->buildStatusBar());

    resize(678, 621);
    d->refresh();
}

TFormRegistration::~TFormRegistration()
{
    // An open cell editor hands its text over while the dialog is still whole; after that no
    // edit reaches the parts that are going.
    hide();
    d->units->detach();
    d->terminals->detach();
}

void TFormRegistration::loadForPosition(int position)
{
    d->editor.showForPosition(d->core.image(), position);
    d->unitsGrid->setFocus();
    d->editor.enterGrid(1);
    d->selectModelCells();
    d->refresh();
}

int TFormRegistration::showForPosition(int position)
{
    loadForPosition(position);
    return exec();
}

const UnitEditorModel& TFormRegistration::editor() const
{
    return d->editor;
}

TForm_Operation* TFormRegistration::formulaDialog() const
{
    return d->formulaDialog;
}

TForm_ShowPlace* TFormRegistration::positionDialog() const
{
    return d->positionDialog;
}

void TFormRegistration::reject()
{
    if (!d->editor.closeQuery(d->prompts))
        return;
    QDialog::reject();
}

} // namespace vk6
