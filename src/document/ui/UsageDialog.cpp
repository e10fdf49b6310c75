/*
 * Shows a two-column tree of usage groups for one subject, beside the window that asked: a unit, a
 * data sheet cell, or the units nothing reads. The show methods set the subject in the private
 * state and call present. present titles the dialog, clears the cursor and calls fill, which
 * builds a fresh cross reference from TCore's image, asks the usage listing for groups and
 * rebuilds the tree. Each entry keeps its UsageTarget as item data. Clicks, Enter, double clicks
 * and the Edit unit button decode that target with TargetOf and emit the dialog's signals. While
 * the dialog is visible, the list is filled again whenever TCore reports an image change.
 */
#include "document/ui/UsageDialog.h"

#include "document/UCore.h"
#include "model/DisplayLanguage.h"
#include "uikit/UiText.h"
#include "units/CrossReference.h"
#include "units/UsageListing.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace vk6 {
namespace {

constexpr BiText kUnusedTitle{"未使用", "Unused"};
constexpr BiText kPlaceColumn{"場所", "Place"};
constexpr BiText kWhatColumn{"内容", "What"};
constexpr BiText kEditUnit{"ユニット修正(&E)...", "&Edit unit..."};
constexpr BiText kClickHint{
    "項目をクリックするとその場所へ移ります。ユニットはダブルクリックで修正できます。",
    "Click an entry to go to it; double-click a unit to edit it."};
constexpr BiText kUnusedHint{
    "参考情報です。構成チェックのエラーにはなりません。",
    "A hint only: the configuration check does not count these as errors."};

// Where an entry leads, kept on its item.
constexpr int kTargetRole = Qt::UserRole;

} // namespace

struct UsageDialog::Private {
    TCore& core;
    UsageDialog* dialog = nullptr;
    QTreeWidget* list = nullptr;
    QLabel* hint = nullptr;
    QPushButton* edit = nullptr;

    // The subject decides which listing fill asks for; with None, the state before any show call,
    // fill lists nothing.
    enum class Subject { None, Unit, Cell, Unused };
    Subject subject = Subject::None;
    // unit is read only for Unit, and category and item only for Cell; they keep their old values
    // while another subject is shown.
    int unit = 0;
    int category = 0;
    int item = 0;

    // Decodes the target that fill stores as a list of five ints: kind, unit, category, instance,
    // item. A null item, a heading, a none line, or any item without such a list gives a
    // default-constructed target.
    static UsageTarget TargetOf(const QTreeWidgetItem* entry)
    {
        if (!entry)
            return {};
        const QList<QVariant> v = entry->data(0, kTargetRole).toList();
        if (v.size() != 5)
            return {};
        return {static_cast<UsageTarget::Kind>(v[0].toInt()), v[1].toInt(), v[2].toInt(),
                v[3].toInt(), v[4].toInt()};
    }

    void fill();
    void go(const QTreeWidgetItem* entry);
    void present();
};

void UsageDialog::Private::fill()
{
    const ConfigImage& image = core.image();
    // The cross reference is built anew on each fill, from the image as it is now.
    const CrossReference xref = BuildCrossReference(image);
    const Language lang = DisplayLanguage();
    std::vector<UsageGroup> groups;
    switch (subject) {
    case Subject::Unit: groups = UnitUsage(image, xref, core.definitions(), unit, lang); break;
    case Subject::Cell:
        groups = CellUsage(image, xref, core.definitions(), category, item, lang);
        break;
    case Subject::Unused: groups = UnusedUnits(image, xref, core.definitions(), lang); break;
    case Subject::None: break;
    }

    // The entry the cursor was on stays current when the list is filled again after a change.
    const QModelIndex was = list->currentIndex();
    // The position is kept as a group row and a child row, because clear deletes the items
    // themselves. A cursor on the second entry of the first group gives 0 and 1. A cursor on a
    // heading gives its row and -1, and no cursor gives -1 and -1.
    const int wasGroup = was.parent().isValid() ? was.parent().row() : was.row();
    const int wasRow = was.parent().isValid() ? was.row() : -1;
    list->clear();
    QFont bold = list->font();
    bold.setBold(true);
    QFont italic = list->font();
    italic.setItalic(true);
    for (const UsageGroup& group : groups) {
        auto* heading = new QTreeWidgetItem(list, {QString::fromStdString(group.heading)});
        heading->setFirstColumnSpanned(true);
        heading->setFont(0, bold);
        // Headings and none lines are enabled but not selectable, so the cursor can rest only on
        // entries.
        heading->setFlags(Qt::ItemIsEnabled);
        if (group.rows.empty()) {
            // An empty group still shows its heading, with the group's none text in italic under
            // it.
            auto* none = new QTreeWidgetItem(heading, {QString::fromStdString(group.none)});
            none->setFirstColumnSpanned(true);
            none->setFont(0, italic);
            none->setFlags(Qt::ItemIsEnabled);
        }
        for (const UsageRow& row : group.rows) {
            auto* entry = new QTreeWidgetItem(
                heading, {QString::fromStdString(row.place), QString::fromStdString(row.detail)});
            const UsageTarget& t = row.target;
            // The order of the five values here must match the order TargetOf reads them in.
            entry->setData(0, kTargetRole,
                           QList<QVariant>{int(t.kind), t.unit, t.category, t.instance, t.item});
        }
    }
    // Every group is opened, and the settings made in the constructor keep the user from
    // collapsing any of them.
    list->expandAll();
    list->resizeColumnToContents(0);
    QTreeWidgetItem* current = nullptr;
    // std::max turns a wasGroup of -1 into group 0. The old child is taken again only if its row
    // still exists in that group.
    if (QTreeWidgetItem* group = list->topLevelItem(std::max(0, wasGroup)))
        current = wasRow >= 0 && wasRow < group->childCount() ? group->child(wasRow) : nullptr;
    if (!current) // the first entry that leads somewhere
        for (QTreeWidgetItemIterator it(list); *it && !current; ++it)
            if (TargetOf(*it).kind != UsageTarget::None)
                current = *it;
    if (current)
        list->setCurrentItem(current);
    // Set here as well, because the list may end with no current item at all.
    edit->setEnabled(TargetOf(list->currentItem()).kind == UsageTarget::Unit);
}

void UsageDialog::Private::go(const QTreeWidgetItem* entry)
{
    const UsageTarget t = TargetOf(entry);
    // A Unit target asks to go to the unit, and a Cell target to the cell with its instance; any
    // other kind emits nothing.
    if (t.kind == UsageTarget::Unit)
        emit dialog->unitChosen(t.unit);
    else if (t.kind == UsageTarget::Cell)
        emit dialog->cellChosen(t.category, t.instance, t.item);
}

void UsageDialog::Private::present()
{
    // The used-by title comes from the header, so it matches the command that opens the list.
    dialog->setWindowTitle(Tr(subject == Subject::Unused ? kUnusedTitle : kUsedByTitle));
    hint->setText(Tr(kClickHint) + (subject == Subject::Unused
                                        ? QStringLiteral("\n") + Tr(kUnusedHint)
                                        : QString()));
    // Clearing the cursor first makes fill start on the first entry that leads somewhere, whereas
    // a refill after a change keeps the old position.
    list->setCurrentItem(nullptr);
    fill();
    // show, raise and activateWindow together also bring a list that is already open to the front.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    list->setFocus();
}

UsageDialog::UsageDialog(TCore& core, QWidget* parent) : QDialog(parent), d(new Private{core})
{
    connect(this, &QObject::destroyed, [p = d] { delete p; });
    d->dialog = this;
    setObjectName(QStringLiteral("usageDialog"));
    // Non-modal, so the window that asked stays usable while the list is open.
    setModal(false);

    d->list = new QTreeWidget(this);
    d->list->setObjectName(QStringLiteral("usageList"));
    d->list->setColumnCount(2);
    d->list->setHeaderLabels({Tr(kPlaceColumn), Tr(kWhatColumn)});
    // No expand markers and no collapsing: fill shows the tree fully expanded.
    d->list->setRootIsDecorated(false);
    d->list->setItemsExpandable(false);
    d->list->setExpandsOnDoubleClick(false);
    d->list->setUniformRowHeights(true);
    d->list->header()->setStretchLastSection(true);
    d->hint = new QLabel(this);
    d->hint->setObjectName(QStringLiteral("usageHint"));
    d->hint->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    d->edit = buttons->addButton(Tr(kEditUnit), QDialogButtonBox::ActionRole);
    d->edit->setObjectName(QStringLiteral("usageEditUnit"));
    // Enter on an entry goes to it; it never closes the list.
    for (QAbstractButton* b : buttons->buttons())
        if (auto* push = qobject_cast<QPushButton*>(b)) {
            // With neither default nor auto-default buttons, Enter reaches the list as
            // itemActivated and goes to the current entry.
            push->setAutoDefault(false);
            push->setDefault(false);
        }
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Emits only when the current item is a unit; for any other entry the button is disabled.
    connect(d->edit, &QPushButton::clicked, this, [this] {
        const UsageTarget t = Private::TargetOf(d->list->currentItem());
        if (t.kind == UsageTarget::Unit)
            emit unitEditChosen(t.unit);
    });

    // A click and a keyboard activation both go to the entry; a double click on a unit also asks
    // to edit it.
    connect(d->list, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* entry) { d->go(entry); });
    connect(d->list, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* entry) { d->go(entry); });
    connect(d->list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* entry) {
        const UsageTarget t = Private::TargetOf(entry);
        if (t.kind == UsageTarget::Unit)
            emit unitEditChosen(t.unit);
    });
    // The edit button follows the current item as the user moves through the list.
    connect(d->list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now) {
        d->edit->setEnabled(Private::TargetOf(now).kind == UsageTarget::Unit);
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(d->list, 1);
    layout->addWidget(d->hint);
    layout->addWidget(buttons);
    const QFontMetrics metrics(font());
    // The starting size is 36 widths of 'M' by 17 line heights in the dialog's font, so it grows
    // with the font.
    resize(metrics.horizontalAdvance(QLatin1Char('M')) * 36, metrics.height() * 17);

    // The list follows the configuration while it is open.
    connect(&core, &TCore::imageChanged, this, [this] {
        // A hidden list is not refilled; the next show call fills it anyway.
        if (isVisible())
            d->fill();
    });
}

void UsageDialog::showUnit(int unit)
{
    d->subject = Private::Subject::Unit;
    d->unit = unit;
    d->present();
}

void UsageDialog::showCell(int category, int item)
{
    d->subject = Private::Subject::Cell;
    d->category = category;
    d->item = item;
    d->present();
}

void UsageDialog::showUnused()
{
    d->subject = Private::Subject::Unused;
    // showUnused leaves unit, category and item as they were; fill ignores them for this subject.
    d->present();
}

QTreeWidget* UsageDialog::list() const
{
    return d->list;
}

QPushButton* UsageDialog::editButton() const
{
    return d->edit;
}

QLabel* UsageDialog::hint() const
{
    return d->hint;
}

} // namespace vk6
