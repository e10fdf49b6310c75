/*
 * Builds the modal type setting dialog from two radio button groups, one for control output and
 * one for communication type, each preselected from a TypeSelection, and reads the checked ids
 * back as a new TypeSelection. AskTypeSetting makes the dialog on the stack and runs it with exec.
 * It returns the selection only when OK accepted the dialog. The private state holds the two
 * button groups that selection() reads.
 */
#include "document/ui/Unitoption.h"

#include "model/DisplayLanguage.h"
#include "model/Language.h"
#include "uikit/UiText.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vk6 {
namespace {

constexpr BiText kCaption{"形番設定", "Type Setting"};
constexpr BiText kOutputGroup{"制御出力", "Control output"};
// An item's place in the array is its button id, and so also the value a TypeSelection carries: 0
// for the first item listed, 1 for the second.
constexpr BiText kOutputItems[] = {
    {"5G:電流出力", "5G:Current Output"},
    {"2G:位置比例出力", "2G:Position propotional output"},
};
constexpr BiText kCommGroup{"通信形式", "Communication type"};
constexpr BiText kCommItems[] = {
    {"通信なし", "No communication interface"},
    {"RS-485", "RS-485 communication"},
    {"RS-232C", "RS-232C communication"},
};
constexpr BiText kOk{"OK", "OK"};
constexpr BiText kCancel{"キャンセル", "Cancel"};

// A titled group of radio buttons with ids 0..n-1; the item `checked` is selected (none for -1
// or an id the group does not have).
template <std::size_t N>
QButtonGroup* RadioGroup(QWidget* owner, QVBoxLayout* into, const BiText& caption,
                         const BiText (&items)[N], int checked, const char* name)
{
    auto* box = new QGroupBox(Tr(caption), owner);
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(box);
    // The button group belongs to the dialog, not the box: it only maps buttons to ids and takes
    // no place in the layout.
    auto* group = new QButtonGroup(owner);
    for (std::size_t k = 0; k < N; ++k) {
        auto* item = new QRadioButton(Tr(items[k]), box);
        // Names run output0 and output1, and communication0 to communication2, one per item index.
        item->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(name)).arg(k));
        // With current.communication at 2 only the third item is checked; with -1 or 5 none is.
        item->setChecked(static_cast<int>(k) == checked);
        group->addButton(item, static_cast<int>(k));
        layout->addWidget(item);
    }
    into->addWidget(box);
    return group;
}

} // namespace

struct TFormOption::Private {
    QButtonGroup* output = nullptr;
    QButtonGroup* communication = nullptr;
};

TFormOption::TFormOption(const TypeSelection& current, QWidget* parent)
    : QDialog(parent), d(new Private)
{
    // The private data is freed when the dialog object is destroyed; the lambda keeps its own copy
    // of the pointer.
    connect(this, &QObject::destroyed, [p = d] { delete p; });
    setWindowTitle(Tr(kCaption));
    // A fixed dialog with nothing in its title bar but the caption.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    d->output = RadioGroup(this, layout, kOutputGroup, kOutputItems, current.output, "output");
    d->communication =
        RadioGroup(this, layout, kCommGroup, kCommItems, current.communication, "communication");

    auto* ok = new QPushButton(Tr(kOk), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(Tr(kCancel), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // The fixed size constraint makes the dialog take its layout's size hint and keeps the user
    // from resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TypeSelection TFormOption::selection() const
{
    // QButtonGroup::checkedId gives -1 for a group with nothing checked, so a group opened with no
    // item selected yields -1 unless the user picks one.
    return {d->output->checkedId(), d->communication->checkedId()};
}

std::optional<TypeSelection> AskTypeSetting(const TypeSelection& current, QWidget* parent)
{
    TFormOption dialog(current, parent);
    // Anything but Accepted, such as Cancel or closing the window, gives no selection.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selection();
}

} // namespace vk6
