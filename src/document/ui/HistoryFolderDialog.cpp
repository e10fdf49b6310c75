/*
 * Builds the history settings dialog and saves what it holds. The constructor loads the keep flag
 * and the folder from ProgramSettings into a check box and a line edit. refreshEnabled greys
 * whatever the environment variable or an unticked box makes moot. browse fills the line from a
 * folder picker. accept writes both values back, passing the folder through CleanFolder.
 * Overridden reads the environment afresh each time it is asked, so nothing about the variable is
 * kept in the dialog.
 */
#include "document/ui/HistoryFolderDialog.h"

#include "history/ConfigurationHistory.h"
#include "model/ProgramSettings.h"
#include "uikit/FileDialogs.h"
#include "uikit/UiText.h"
#include "uikit/WindowPlacement.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vk6 {
namespace {

constexpr BiText kTitle{"履歴の保存先", "History folder"};
constexpr BiText kKeep{"設定の履歴を記録する", "Keep a history of every configuration"};
constexpr BiText kFolder{"保存先(&F):", "&Folder:"};
constexpr BiText kBrowse{"参照...", "Browse..."};
constexpr BiText kBrowseTitle{"履歴の保存先", "History folder"};
constexpr BiText kEmptyMeansDefault{"空欄のときは既定のフォルダに記録します。",
                                    "When the line is empty, the default folder is used."};
constexpr BiText kOverrideNote{
    "環境変数 TWPVK6_HISTORY を設定すると、ここでの設定より優先されます。",
    "The environment variable TWPVK6_HISTORY, when set, is used instead of these settings."};
constexpr BiText kOverridden{
    "環境変数 TWPVK6_HISTORY (%1) が設定されているため、ここでの設定は使われません。",
    "The environment variable TWPVK6_HISTORY is set (%1): it is used instead of these "
    "settings."};
constexpr BiText kOk{"OK", "OK"};
constexpr BiText kCancel{"キャンセル", "Cancel"};

} // namespace

// Only a set, non-empty TWPVK6_HISTORY counts: a variable set to the empty string leaves these
// settings in force.
bool HistoryFolderDialog::Overridden()
{
    return !qEnvironmentVariable("TWPVK6_HISTORY").isEmpty();
}

// Example: "  ~/hist " is trimmed to "~/hist", becomes the home path plus "/hist" and is then
// cleaned. "a/../b" becomes the home folder plus "/b". An absolute path keeps its place and is
// only cleaned, losing any trailing separator.
QString HistoryFolderDialog::CleanFolder(const QString& typed)
{
    QString folder = typed.trimmed();
    if (folder.isEmpty())
        return {};
    // Only "~" alone or followed by "/" is expanded. Any other leading "~" is treated as an
    // ordinary relative name under the home folder.
    if (folder == QLatin1String("~"))
        folder = QDir::homePath();
    else if (folder.startsWith(QLatin1String("~/")))
        folder = QDir::homePath() + folder.mid(1);
    // The program's working folder is wherever it was started from: not a place to keep anything.
    return QDir::cleanPath(QDir::home().absoluteFilePath(folder));
}

HistoryFolderDialog::HistoryFolderDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("historyFolderDialog"));
    setWindowTitle(Tr(kTitle));
    // Read once for the initial values. A missing keep key counts as true, so history is kept
    // unless it was turned off.
    const QSettings settings = ProgramSettings();

    m_keep = new QCheckBox(Tr(kKeep), this);
    m_keep->setObjectName(QStringLiteral("keepHistory"));
    m_keep->setChecked(settings.value(setting::kHistoryKeep, true).toBool());

    auto* label = new QLabel(Tr(kFolder), this);
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("historyFolder"));
    // An empty stored folder leaves the line empty, so the placeholder shows the default folder in
    // native separators.
    m_folder->setText(settings.value(setting::kHistoryFolder).toString());
    m_folder->setPlaceholderText(
        QDir::toNativeSeparators(QString::fromStdString(ConfigurationHistory::DefaultFolder())));
    m_folder->setToolTip(Tr(kEmptyMeansDefault));
    // The line is wide enough for the whole placeholder plus 24 pixels, so the default folder is
    // readable.
    m_folder->setMinimumWidth(
        m_folder->fontMetrics().horizontalAdvance(m_folder->placeholderText()) + 24);
    label->setBuddy(m_folder);
    m_browse = new QPushButton(Tr(kBrowse), this);
    m_browse->setObjectName(QStringLiteral("browseButton"));
    // Not auto-default, so Enter in the line goes to OK, the default button, even after Browse had
    // focus.
    m_browse->setAutoDefault(false);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(label);
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_browse);

    const bool overridden = Overridden();
    // When overridden, the note shows the variable's value. Plain text keeps any characters in a
    // path from being read as markup.
    m_note = new QLabel(overridden ? Tr(kOverridden).arg(qEnvironmentVariable("TWPVK6_HISTORY"))
                                   : Tr(kOverrideNote),
                        this);
    m_note->setObjectName(QStringLiteral("overrideNote"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(Tr(kOk), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    buttons->addButton(Tr(kCancel), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_keep);
    layout->addLayout(folderRow);
    layout->addWidget(m_note);
    layout->addWidget(buttons);

    connect(m_keep, &QCheckBox::toggled, this, &HistoryFolderDialog::refreshEnabled);
    connect(m_browse, &QPushButton::clicked, this, &HistoryFolderDialog::browse);
    // Run once so the initial enabled state matches the stored box and the environment before the
    // dialog shows.
    refreshEnabled();
}

void HistoryFolderDialog::refreshEnabled()
{
    // What the environment decides is shown greyed: it cannot be changed here.
    const bool free = !Overridden();
    m_keep->setEnabled(free);
    m_folder->setEnabled(free && m_keep->isChecked());
    m_browse->setEnabled(free && m_keep->isChecked());
    // The note is enabled only when overridden, so the plain reminder is greyed and the override
    // message stands out.
    m_note->setEnabled(!free);
}

void HistoryFolderDialog::browse()
{
    QFileDialog dialog(this, Tr(kBrowseTitle));
    PrepareFileDialog(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    const QString typed = CleanFolder(m_folder->text());
    // An empty line starts from the default folder shown as the placeholder, which is in native
    // separators and is converted back just below.
    const QString start = typed.isEmpty() ? m_folder->placeholderText() : typed;
    // The folder itself may not exist yet (it is made at the first recording).
    QString near = QDir::fromNativeSeparators(start);
    // Climbs to the nearest existing ancestor. Example: "/home/u/hist/new", where only "/home/u"
    // exists, goes to "/home/u/hist" and then "/home/u". The loop stops when a path is its own
    // parent, that is, at a root.
    while (!QFileInfo(near).isDir()) {
        const QString up = QFileInfo(near).absolutePath();
        if (up == near)
            break;
        near = up;
    }
    // If not even a root was found to be a folder, the picker opens at the home folder.
    dialog.setDirectory(QFileInfo(near).isDir() ? near : QDir::homePath());
    // The pick is shown with native separators; accept cleans it when storing.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_folder->setText(QDir::toNativeSeparators(dialog.selectedFiles().first()));
}

void HistoryFolderDialog::accept()
{
    // When overridden, nothing is written, so the stored values survive for when the variable is
    // removed; the dialog still closes as accepted.
    if (!Overridden()) {
        QSettings settings = ProgramSettings();
        settings.setValue(setting::kHistoryKeep, m_keep->isChecked());
        // An empty line is stored empty, which means the default folder.
        settings.setValue(setting::kHistoryFolder, CleanFolder(m_folder->text()));
    }
    QDialog::accept();
}

} // namespace vk6
