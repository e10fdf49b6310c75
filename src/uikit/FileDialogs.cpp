#include "uikit/FileDialogs.h"

#include "model/DateText.h"
#include "model/DisplayLanguage.h"
#include "uikit/UiText.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

namespace vk6 {
namespace {

// Qt's Japanese texts leave the type of folders and drives in English.
constexpr BiText kFolderType{"フォルダ", "Folder"};
constexpr BiText kDriveType{"ドライブ", "Drive"};

// The columns of QFileSystemModel.
enum Column { kNameColumn, kSizeColumn, kTypeColumn, kDateColumn };

// The dialog's list with the size, the type of folders and the date in the display language;
// Qt's file model writes sizes and dates in the system's form whatever the program's language.
class DisplayLanguageColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files || role != Qt::DisplayRole || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const Language lang = DisplayLanguage();
        switch (index.column()) {
        case kSizeColumn:
            if (!files->isDir(source))
                return DisplayLocale(lang).formattedDataSize(files->size(source));
            break;
        case kTypeColumn:
            if (files->isDir(source))
                return Tr(QFileInfo(files->filePath(source)).isRoot() ? kDriveType : kFolderType);
            break;
        case kDateColumn: return DateText(files->lastModified(source), lang, TimeDetail::Minutes);
        default: break;
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

void PrepareFileDialog(QFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new DisplayLanguageColumns(&dialog));
    // The size and date columns open wide enough for the longest of their texts, which Qt's
    // widths (made for English) cut short; the name column gives up that room, so that the list
    // is no wider than before. The user can still resize them all.
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view)
        return;
    QHeaderView* header = view->header();
    const Language lang = DisplayLanguage();
    const QLocale locale = DisplayLocale(lang);
    const QFontMetrics metrics = view->fontMetrics();
    const int padding = metrics.horizontalAdvance(QStringLiteral("MM"));
    int added = 0;
    const auto widen = [&](int column, const QStringList& longest) {
        int width = 0;
        for (const QString& text : longest)
            width = std::max(width, metrics.horizontalAdvance(text) + padding);
        if (header->sectionSize(column) < width) {
            added += width - header->sectionSize(column);
            header->resizeSection(column, width);
        }
    };
    widen(kSizeColumn, {locale.formattedDataSize(1023), locale.formattedDataSize(1000 * 1024 - 1)});
    widen(kDateColumn,
          {DateText(QDateTime(QDate(2026, 12, 28), QTime(23, 58)), lang, TimeDetail::Minutes)});
    const int nameWidth = header->sectionSize(kNameColumn);
    const int narrowest = metrics.horizontalAdvance(QStringLiteral("wwwwwwwwwwww"));
    if (nameWidth > narrowest)
        header->resizeSection(kNameColumn, std::max(narrowest, nameWidth - added));

    // Once a folder is listed, its names are shown whole (a backup's name says when it was taken
    // and from which instrument) and the dialog widens to keep every column in view, as far as
    // its screen allows.
    auto* files = dialog.findChild<QFileSystemModel*>();
    if (!files)
        return;
    QFileDialog* owner = &dialog;
    QObject::connect(files, &QFileSystemModel::directoryLoaded, owner, [owner, view] {
        QHeaderView* columns = view->header();
        const int before = columns->sectionSize(kNameColumn);
        view->resizeColumnToContents(kNameColumn);
        const int wanted = std::max(before, columns->sectionSize(kNameColumn));
        int others = 0;
        for (int column = 0; column < columns->count(); ++column)
            if (column != kNameColumn && !columns->isSectionHidden(column))
                others += columns->sectionSize(column);
        // The dialog widens by what the list lacks; the name then takes the room the other
        // columns leave, so that they stay in view on a small screen.
        int room = view->viewport()->width();
        const int lacking = wanted + others - room;
        if (lacking > 0) {
            int width = owner->width() + lacking;
            if (const QScreen* screen = owner->screen())
                width = std::min(width, screen->availableGeometry().width() * 9 / 10);
            if (width > owner->width()) {
                room += width - owner->width();
                owner->resize(width, owner->height());
            }
        }
        columns->resizeSection(kNameColumn, std::max(std::min(before, room - others),
                                                     std::min(wanted, room - others)));
    });
}

QString AskOpenFileName(QWidget* parent, const QString& title, const QString& folder,
                        const QString& filters)
{
    QFileDialog dialog(parent, title, folder, filters);
    PrepareFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString AskSaveFileName(QWidget* parent, const QString& title, const QString& folder,
                        const QString& filters, QString* selectedFilter)
{
    QFileDialog dialog(parent, title, folder, filters);
    PrepareFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

} // namespace vk6
