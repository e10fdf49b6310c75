/*
 * A fixed-size modal dialog offering three numbered radio choices; the caller reads choice() after
 * exec returns. The button ids 1 to 3 match the numbers in the labels. exec resets the choice to 1
 * each time it runs, so an earlier pick does not carry over.
 */
#include "document/ui/Unitdelete.h"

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

constexpr BiText kCaption{"初期化", "Initialization"};
constexpr BiText kGroup{"初期化選択", "Select what to initialize."};
constexpr BiText kItems[3] = {
    {"&1.データシート", "&1. Data sheet"},
    {"&2.デザインシート", "&2. Design sheet"},
    {"&3.両シート", "&3. Data and design sheets"},
};
constexpr BiText kOk{"OK", "OK"};
constexpr BiText kCancel{"キャンセル", "Cancel"};

} // namespace

struct TFormUnitDelete::Private {
    QButtonGroup* choices = nullptr;
    QPushButton* ok = nullptr;
};

TFormUnitDelete::TFormUnitDelete(QWidget* parent) : QDialog(parent), d(new Private)
{
    // Private is freed when the dialog is destroyed, through the copy of its pointer held by the
    // lambda.
    connect(this, &QObject::destroyed, [p = d] { delete p; });
    setWindowTitle(Tr(kCaption));
    // A title bar with only a close button; the fixed-size hint keeps the frame from being
    // resized.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto* group = new QGroupBox(Tr(kGroup), this);
    auto* groupLayout = new QVBoxLayout(group);
    d->choices = new QButtonGroup(this);
    for (int k = 0; k < 3; ++k) {
        auto* item = new QRadioButton(Tr(kItems[k]), group);
        item->setObjectName(QStringLiteral("choice%1").arg(k + 1));
        // Id k+1: 1 is the data sheet, 2 the design sheet, 3 both.
        d->choices->addButton(item, k + 1);
        groupLayout->addWidget(item);
    }

    d->ok = new QPushButton(Tr(kOk), this);
    d->ok->setObjectName(QStringLiteral("okButton"));
    d->ok->setDefault(true);
    auto* cancel = new QPushButton(Tr(kCancel), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(d->ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(d->ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setChoice(1);
}

int TFormUnitDelete::choice() const
{
    const int id = d->choices->checkedId();
    // With nothing checked, checkedId gives -1, and the first choice is returned.
    return id >= 1 && id <= 3 ? id : 1;
}

void TFormUnitDelete::setChoice(int choice)
{
    // An id outside 1 to 3 has no button and is ignored.
    if (QAbstractButton* item = d->choices->button(choice))
        item->setChecked(true);
}

int TFormUnitDelete::exec()
{
    setChoice(1);
    // Focus on OK, so Enter accepts the preselected first choice.
    d->ok->setFocus();
    return QDialog::exec();
}

} // namespace vk6
