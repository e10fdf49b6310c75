/*
 * Builds one window's File and Edit commands on a shared TCore and routes them through a common
 * guard and save path. Every command that replaces the configuration first calls
 * keepOrSaveChanges, which may itself run save. save falls back to saveAs when the document has no
 * path, and both end in saveTo. saveTo writes once while refusing to overwrite a file changed on
 * disk, then asks what to do. Each successful open or save goes through remember, which rewrites
 * the stored recent list and, through the shared DocumentWindows, makes every window refill its
 * recent menu. Undo, Redo and the history commands stay current through signals from the undo
 * stack and the core, connected in the constructor.
 */
#include "document/ui/DocumentCommands.h"

#include "document/ui/DocumentWindows.h"

#include "document/InstrumentBackup.h"
#include "document/UCore.h"
#include "document/ui/HistoryFolderDialog.h"
#include "document/ui/PatchDialog.h"
#include "document/ui/Unitdelete.h"
#include "document/ui/VersionsDialog.h"
#include "model/DisplayLanguage.h"
#include "model/ProgramSettings.h"
#include "model/ProjectFile.h"
#include "model/ProjectLock.h"
#include "uikit/FileDialogs.h"
#include "uikit/FileMessages.h"
#include "uikit/StandardKeys.h"
#include "uikit/UiText.h"
#include "uikit/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QTimer>
#include <QUndoView>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace vk6 {
namespace {

// Each BiText pairs the Japanese and the English wording of one text, and each is passed through
// Tr before it is shown.
constexpr BiText kNew{"初期化(&N)...", "&New..."};
constexpr BiText kNewHint{"初期化", "New"};
constexpr BiText kOpen{"開く(&O)...", "&Open..."};
constexpr BiText kOpenHint{"開く", "Open"};
constexpr BiText kSave{"上書き保存(&S)", "&Save"};
constexpr BiText kSaveHint{"上書き保存", "Save"};
constexpr BiText kSaveAs{"名前を付けて保存(&A)...", "Save &as..."};
constexpr BiText kSaveAsHint{"保存", "Save"};
constexpr BiText kRecent{"最近使ったファイル(&R)", "&Recent files"};
// Used by Open and by Restore backup; Save as uses the filter on the next line.
constexpr BiText kProjectFilter{"VK6 ﾌｧｲﾙ (*.VK6 *.vk6)", "VK6 File (*.VK6 *.vk6)"};
constexpr BiText kProjectSaveFilter{"VK6 ﾌｧｲﾙ (*.VK6 *.vk6)", "VK6 file (*.VK6 *.vk6)"};
constexpr BiText kClosingTitle{"確認", "Confirmation of closing"};
constexpr BiText kClosingText{"終了する前に保存しますか?",
                              "Do you wish to save data before closing?"};
// Before a command that replaces the configuration, the question says what is about to happen.
constexpr BiText kUnsavedTitle{"未保存の変更", "Unsaved changes"};
constexpr BiText kBeforeNewText{"構成データを初期化する前に、変更を保存しますか?",
                                "Do you wish to save your changes before initializing the "
                                "configuration?"};
constexpr BiText kBeforeOpenText{"別のファイルを開く前に、変更を保存しますか?",
                                 "Do you wish to save your changes before opening another file?"};
constexpr BiText kBeforeReadText{
    "計器から構成データを読み出すと、現在の構成データは置き換えられます。\n"
    "読み出す前に、変更を保存しますか?",
    "Reading from the instrument replaces the current configuration.\n"
    "Do you wish to save your changes before reading?"};
// In saveAs, QString::arg puts the chosen path in place of %1.
constexpr BiText kReplace{"%1 は既に存在します。\n置き換えますか?",
                          "%1 already exists.\nDo you want to replace it?"};
// %1 receives the recent-file path that was clicked but no longer exists.
constexpr BiText kMissing{"ファイルが見つかりません。一覧から削除しました。\n%1",
                          "The file was not found and has been removed from the list.\n%1"};
constexpr BiText kChangedTitle{"ファイルの変更", "File changed on disk"};
// askAboutChangeOnDisk fills %1 with the path in native separators.
constexpr BiText kChangedText{
    "%1 は、ここで開くか保存した後に、他のプログラムによって変更されています。",
    "%1 has been changed by another program since it was opened or saved here."};
constexpr BiText kChangedChoices{
    "再読み込み: ここでの変更を破棄し、ファイルを読み直します。\n"
    "名前を付けて保存: ここでの変更を別のファイルに保存します。どちらの変更も残ります。\n"
    "上書き: 他のプログラムによる変更は失われます。",
    "Reload: the changes made here are discarded and the file is read again.\n"
    "Save as: the changes made here go to another file; both versions are kept.\n"
    "Overwrite: the other program's changes are lost."};
constexpr BiText kReload{"再読み込み(&R)", "&Reload"};
constexpr BiText kCancelText{"キャンセル", "Cancel"};
constexpr BiText kOverwrite{"上書き(&O)", "&Overwrite"};
// Upper bound on the recent list: RecentFiles and storeRecentFiles both cut it with mid(0, 8), so
// a longer stored list never reaches a menu.
constexpr int kRecentCount = 8;

// Turns the core's byte-string path back into a QString with Qt's file-name decoding, the inverse
// of NativeOf. An empty path stays empty, and the callers read that as "no current file yet".
QString PathOf(const std::string& encoded)
{
    return QFile::decodeName(QByteArray::fromStdString(encoded));
}

// Encodes a QString path into the local 8-bit file-name form that TCore's file calls take.
std::string NativeOf(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The wait cursor while a save may wait for another program's lock.
struct WaitCursor {
    // Set in the constructor and restored in the destructor, so the cursor comes back on every
    // return path of the write, failures included.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Copying is deleted so that each object pairs with exactly one setOverrideCursor; a copy
    // would restore the cursor a second time.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

constexpr BiText kRestore{"バックアップから復元(&B)...", "Restore &backup..."};
constexpr BiText kRestoreTitle{"バックアップから復元", "Restore backup"};
constexpr BiText kRestoreHint{"書込み前に保存した計器の設定を開きます",
                              "Opens an instrument's configuration saved before a write"};
constexpr BiText kUndo{"元に戻す", "Undo"};
constexpr BiText kRedo{"やり直し", "Redo"};
constexpr BiText kUndoHint{"直前の変更を取り消します", "Takes back the last change"};
constexpr BiText kRedoHint{"取り消した変更をやり直します", "Makes the change undone again"};
constexpr BiText kHistory{"操作の一覧(&H)...", "Undo &history..."};
constexpr BiText kHistoryHint{"変更を一覧し、任意の時点に戻ります",
                              "Lists the changes; a click goes back to any of them"};
constexpr BiText kHistoryTitle{"操作の一覧", "Undo history"};
// The first line of the history list: the configuration before its first change.
constexpr BiText kHistoryStart{"<変更前>", "<before any change>"};
constexpr BiText kClose{"閉じる", "Close"};
constexpr BiText kApplyPatch{"変更をファイルから適用(&F)...", "Apply changes &from file..."};
constexpr BiText kApplyPatchTitle{"変更をファイルから適用", "Apply changes from file"};
constexpr BiText kApplyPatchHint{"ファイルに書かれた変更を確かめてから構成データに適用します",
                                 "Applies the changes a file lists, after showing what each does"};
constexpr BiText kPatchFilter{"テキストファイル (*.txt *.tsv *.diff);;すべてのファイル (*)",
                              "Text files (*.txt *.tsv *.diff);;All files (*)"};
constexpr BiText kSaveWithNote{"メモを付けて保存(&W)...", "Save &with note..."};
constexpr BiText kSaveWithNoteHint{"履歴に記録する版にメモを付けて保存します",
                                   "Saves with a note on the version the history keeps"};
constexpr BiText kNoteTitle{"メモを付けて保存", "Save with note"};
constexpr BiText kNoteLabel{"この保存で記録される版のメモ:",
                            "A note on the version this save records:"};
constexpr BiText kVersions{"版の履歴(&V)...", "&Versions..."};
constexpr BiText kVersionsHint{"履歴に記録された版を一覧し、比較、復元します",
                               "Lists the versions kept in the history, to compare or restore"};
constexpr BiText kHistoryFolder{"履歴の保存先(&H)...", "&History folder..."};
constexpr BiText kHistoryFolderHint{"設定の履歴を記録するかどうかと、その保存先",
                                    "Whether to keep a history of the configurations, and where"};

// "&Undo P01 PROPORTIONAL BAND" / "元に戻す P01 比例帯(&U)": the command and the step it acts on,
// with the command's menu letter.
QString StepActionText(const BiText& command, QChar letter, const QString& step)
{
    // An empty step (nothing to undo) gives only the command and its letter. For example, kUndo
    // with 'U' gives "&Undo" in English, and with step "P01 X" it gives "&Undo P01 X". Japanese
    // puts the letter in a trailing "(&U)", as the other Japanese menu texts do.
    const QString what = step.isEmpty() ? QString() : " " + step;
    if (DisplayLanguage() == Language::Japanese)
        return Tr(command) + what + "(&" + letter + ")";
    return "&" + Tr(command) + what;
}

} // namespace

// Every action and the menu are parented to the window, and this object is also a child of the
// window, so all of them live as long as the window does.
DocumentCommands::DocumentCommands(TCore& core, QWidget* window)
    : QObject(window), m_core(core), m_windows(&DocumentWindows::Of(core)), m_window(window)
{
    // Makes one action with its text, tooltip, status tip, object name and shortcuts. StandardKeys
    // gets the platform's standard key and the usual sequence to combine.
    const auto make = [window](const BiText& text, const BiText& hint, const char* name,
                               QKeySequence::StandardKey key, const QKeySequence& usual) {
        auto* action = new QAction(Tr(text), window);
        action->setToolTip(Tr(hint));
        action->setStatusTip(Tr(hint));
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(StandardKeys(key, usual));
        window->addAction(action); // the shortcut works even where no menu shows the action
        return action;
    };
    m_new = make(kNew, kNewHint, "newAction", QKeySequence::New, Qt::CTRL | Qt::Key_N);
    m_open = make(kOpen, kOpenHint, "openAction", QKeySequence::Open, Qt::CTRL | Qt::Key_O);
    m_save = make(kSave, kSaveHint, "saveAction", QKeySequence::Save, Qt::CTRL | Qt::Key_S);
    m_saveAs = make(kSaveAs, kSaveAsHint, "saveAsAction", QKeySequence::SaveAs,
                    Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    m_recent = new QMenu(Tr(kRecent), window);
    m_recent->setObjectName(QStringLiteral("recentMenu"));
    m_restore = new QAction(Tr(kRestore), window);
    m_restore->setObjectName(QStringLiteral("restoreBackupAction"));
    m_restore->setStatusTip(Tr(kRestoreHint));
    // Asks about unsaved changes with the Open wording first, because the backup replaces the
    // configuration. A cancelled file dialog returns an empty path and changes nothing.
    connect(m_restore, &QAction::triggered, this, [this] {
        if (!keepOrSaveChanges(Before::Open))
            return;
        const QString path =
            AskOpenFileName(m_window, Tr(kRestoreTitle),
                            QString::fromStdString(DefaultBackupFolder()), Tr(kProjectFilter));
        if (!path.isEmpty())
            restoreBackup(path);
    });
    m_undo = make(kUndo, kUndoHint, "undoAction", QKeySequence::Undo, Qt::CTRL | Qt::Key_Z);
    m_redo = make(kRedo, kRedoHint, "redoAction", QKeySequence::Redo, Qt::CTRL | Qt::Key_Y);
    // Both usual keys for Redo, whatever the platform names.
    QList<QKeySequence> redoKeys = m_redo->shortcuts();
    // A key already in the list is skipped, so neither sequence appears twice whatever
    // StandardKeys returned.
    for (const QKeySequence& key :
         {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)})
        if (!redoKeys.contains(key))
            redoKeys.append(key);
    m_redo->setShortcuts(redoKeys);
    m_undo->setIcon(window->style()->standardIcon(QStyle::SP_ArrowBack));
    m_redo->setIcon(window->style()->standardIcon(QStyle::SP_ArrowForward));
    m_undoHistoryAction = new QAction(Tr(kHistory), window);
    m_undoHistoryAction->setObjectName(QStringLiteral("undoHistoryAction"));
    m_undoHistoryAction->setStatusTip(Tr(kHistoryHint));
    // Undo and Redo act directly on the core's stack; the labels follow through the stack's
    // signals below.
    connect(m_undo, &QAction::triggered, this, [this] { m_core.undoStack().undo(); });
    connect(m_redo, &QAction::triggered, this, [this] { m_core.undoStack().redo(); });
    connect(m_undoHistoryAction, &QAction::triggered, this, [this] { showUndoHistory(); });
    m_applyPatch = new QAction(Tr(kApplyPatch), window);
    m_applyPatch->setObjectName(QStringLiteral("applyPatchAction"));
    m_applyPatch->setStatusTip(Tr(kApplyPatchHint));
    connect(m_applyPatch, &QAction::triggered, this, [this] {
        // The file dialog opens in the current file's folder. With no current file an empty
        // directory is passed and the dialog picks its own.
        const QString current = PathOf(m_core.currentFilePath());
        const QString path = AskOpenFileName(
            m_window, Tr(kApplyPatchTitle),
            current.isEmpty() ? QString() : QFileInfo(current).absolutePath(), Tr(kPatchFilter));
        if (!path.isEmpty())
            applyPatchFile(path);
    });
    // Both an index change and a clean-state change relabel Undo and Redo. The direct call sets
    // them before any signal arrives.
    QUndoStack* history = &core.undoStack();
    connect(history, &QUndoStack::indexChanged, this, [this] { refreshStepActions(); });
    connect(history, &QUndoStack::cleanChanged, this, [this] { refreshStepActions(); });
    refreshStepActions();

    // Save with note has no platform standard key, so Ctrl+Alt+S is passed as the usual sequence.
    m_saveWithNote = make(kSaveWithNote, kSaveWithNoteHint, "saveWithNoteAction",
                          QKeySequence::UnknownKey, Qt::CTRL | Qt::ALT | Qt::Key_S);
    connect(m_saveWithNote, &QAction::triggered, this, [this] { saveWithNote(); });
    m_versionsAction = new QAction(Tr(kVersions), window);
    m_versionsAction->setObjectName(QStringLiteral("versionsAction"));
    m_versionsAction->setStatusTip(Tr(kVersionsHint));
    connect(m_versionsAction, &QAction::triggered, this, [this] { showVersions(); });
    m_historyFolder = new QAction(Tr(kHistoryFolder), window);
    m_historyFolder->setObjectName(QStringLiteral("historyFolderAction"));
    m_historyFolder->setStatusTip(Tr(kHistoryFolderHint));
    connect(m_historyFolder, &QAction::triggered, this, [this] { editHistoryFolder(); });
    // The owner may give the document its history (or change its folder) after the windows are
    // made.
    connect(&core, &TCore::versionHistoryChanged, this, [this] { refreshHistoryActions(); });
    // Called once here so that the history commands start enabled or disabled correctly before any
    // signal.
    refreshHistoryActions();

    connect(m_new, &QAction::triggered, this, [this] { newConfiguration(); });
    connect(m_open, &QAction::triggered, this, [this] { open(); });
    connect(m_save, &QAction::triggered, this, [this] { save(); });
    connect(m_saveAs, &QAction::triggered, this, [this] { saveAs(); });
    connect(m_recent, &QMenu::aboutToShow, this, [this] { fillRecentMenu(); });
    // Filled now as well as on each show, so that its enabled state is right before it is first
    // opened.
    fillRecentMenu();
    connect(m_windows, &DocumentWindows::recentFilesChanged, this, [this] { fillRecentMenu(); });
}

DocumentCommands::~DocumentCommands() = default;

bool DocumentCommands::restoreBackup(const QString& path)
{
    // Encodes the path the same way NativeOf does. On failure the error is shown and false
    // returned. remember is not called, so the backup's path never enters the recent list.
    if (const FileStatus restored = m_core.restoreBackup(QFile::encodeName(path).toStdString());
        !restored) {
        ShowFileError(m_window, restored);
        return false;
    }
    return true;
}

void DocumentCommands::refreshStepActions()
{
    const QUndoStack& history = m_core.undoStack();
    m_undo->setEnabled(history.canUndo());
    m_redo->setEnabled(history.canRedo());
    // The menu letters U and R stay fixed for Undo and Redo in both languages.
    m_undo->setText(StepActionText(kUndo, 'U', history.undoText()));
    m_redo->setText(StepActionText(kRedo, 'R', history.redoText()));
    // Tooltips drop the menu marks. For example, "元に戻す X(&U)" loses "&" and then "(U)", leaving
    // "元に戻す X"; "&Undo X" only loses "&".
    m_undo->setToolTip(m_undo->text().remove('&').remove(QStringLiteral("(U)")));
    m_redo->setToolTip(m_redo->text().remove('&').remove(QStringLiteral("(R)")));
}

void DocumentCommands::showUndoHistory()
{
    // Built once as a child of the window; later calls only re-centre and raise it. The QUndoView
    // is bound to the stack, so a click in it moves the stack's index, and Undo and Redo relabel
    // through indexChanged.
    if (!m_undoList) {
        m_undoList = new QDialog(m_window);
        m_undoList->setWindowTitle(Tr(kHistoryTitle));
        m_undoList->setObjectName(QStringLiteral("undoHistoryDialog"));
        auto* layout = new QVBoxLayout(m_undoList);
        auto* view = new QUndoView(&m_core.undoStack(), m_undoList);
        view->setObjectName(QStringLiteral("undoHistoryView"));
        view->setEmptyLabel(Tr(kHistoryStart));
        layout->addWidget(view);
        auto* buttons = new QDialogButtonBox(m_undoList);
        buttons->addButton(Tr(kClose), QDialogButtonBox::RejectRole);
        connect(buttons, &QDialogButtonBox::rejected, m_undoList, &QDialog::reject);
        layout->addWidget(buttons);
        m_undoList->resize(420, 360);
    }
    // Re-centred on every show, since the window may have moved since the last one.
    m_undoList->move(m_window->geometry().center() - m_undoList->rect().center());
    m_undoList->show();
    m_undoList->raise();
    m_undoList->activateWindow();
}

bool DocumentCommands::applyPatchFile(const QString& path)
{
    std::string text;
    // A file that cannot be read ends here with its error, before any dialog is shown. Otherwise
    // the modal dialog's Accepted result becomes the return value.
    if (const FileStatus read = ReadPatchFile(NativeOf(path), text); !read) {
        ShowFileError(m_window, read);
        return false;
    }
    PatchDialog dialog(m_core, text, QFileInfo(path).fileName(), m_window);
    return dialog.exec() == QDialog::Accepted;
}

void DocumentCommands::refreshHistoryActions()
{
    const ConfigurationHistory* history = m_core.versionHistory();
    // A missing history and a disabled one both disable the two commands.
    const bool kept = history && history->enabled();
    m_versionsAction->setEnabled(kept);
    m_saveWithNote->setEnabled(kept);
}

void DocumentCommands::showVersions()
{
    // Rechecks the history state before showing. The window is made on first use and handed
    // keepOrSaveChanges with the Open wording as a callback.
    refreshHistoryActions();
    if (!m_versionsWindow) {
        m_versionsWindow = new VersionsDialog(
            m_core, [this] { return keepOrSaveChanges(Before::Open); }, m_window);
        m_versionsWindow->move(m_window->geometry().center() - m_versionsWindow->rect().center());
    }
    if (m_versionsWindow->isVisible())
        m_versionsWindow->reload(); // a shown window reads its list as it is shown
    ShowRestored(m_versionsWindow);
}

bool DocumentCommands::saveWithNote()
{
    QInputDialog ask(m_window);
    ask.setObjectName(QStringLiteral("noteDialog"));
    ask.setWindowTitle(Tr(kNoteTitle));
    ask.setLabelText(Tr(kNoteLabel));
    ask.setInputMode(QInputDialog::TextInput);
    ask.setOkButtonText(Tr(kSaveAsHint));
    ask.setCancelButtonText(Tr(kCancelText));
    ask.adjustSize();
    // Widens the dialog to at least sixty average characters so that a note line fits; a wider
    // natural size is kept.
    ask.resize(std::max(ask.width(), ask.fontMetrics().averageCharWidth() * 60), ask.height());
    ask.move(m_window->geometry().center() - ask.rect().center());
    if (ask.exec() != QDialog::Accepted)
        return false;
    // The note is trimmed and handed to the core before the save that records it.
    m_core.setNoteForNextSave(ask.textValue().trimmed().toStdString());
    // save may pass through saveAs or the changed-on-disk question. Any outcome that does not save
    // clears the note below.
    if (save())
        return true;
    m_core.setNoteForNextSave({}); // not left for a later save
    return false;
}

bool DocumentCommands::editHistoryFolder()
{
    HistoryFolderDialog dialog(m_window);
    dialog.adjustSize();
    dialog.move(m_window->geometry().center() - dialog.rect().center());
    // Cancel returns false without any signal.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Its owner applies the setting; the document announces its history again, and every
    // window's commands and versions list follow.
    if (m_windows)
        emit m_windows->historyFolderEdited();
    return true;
}

void DocumentCommands::storeRecentFiles(const QStringList& files)
{
    // Truncated to kRecentCount before storing. Without a shared DocumentWindows only this
    // window's menu is refilled.
    ProgramSettings().setValue(setting::kRecentFiles, files.mid(0, kRecentCount));
    if (m_windows)
        emit m_windows->recentFilesChanged();
    else
        fillRecentMenu();
}

bool DocumentCommands::keepOrSaveChanges(Before what)
{
    // An unmodified document needs no question, whatever is about to happen.
    if (!m_core.modified())
        return true;
    // A No given while closing one window is kept by DocumentWindows, so the document's other
    // windows close without asking again.
    if (what == Before::Closing && m_windows && m_windows->changesLetGo())
        return true;
    // The closing text is the default, and the switch swaps in the wording for New, Open or Read.
    const BiText* text = &kClosingText;
    switch (what) {
    case Before::Closing: break;
    case Before::New: text = &kBeforeNewText; break;
    case Before::Open: text = &kBeforeOpenText; break;
    case Before::Read: text = &kBeforeReadText; break;
    }
    QMessageBox box(QMessageBox::Warning,
                    Tr(what == Before::Closing ? kClosingTitle : kUnsavedTitle), Tr(*text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, m_window);
    box.setObjectName(QStringLiteral("closePrompt"));
    // Yes is the default, so Enter saves. Yes returns the save's own result, so a failed or
    // cancelled save also stops the caller.
    box.setDefaultButton(QMessageBox::Yes);
    switch (box.exec()) {
    case QMessageBox::Yes: return save();
    case QMessageBox::No:
        // Only a No while closing is recorded for the other windows; a No before New, Open or Read
        // covers that command alone.
        if (what == Before::Closing && m_windows)
            m_windows->letChangesGo();
        return true;
    // Cancel, and Escape or closing the box, land here and stop the caller.
    default: return false;
    }
}

void DocumentCommands::newConfiguration()
{
    // The choice dialog is made once and reused; its choice is read after exec.
    if (!m_newDialog)
        m_newDialog = new TFormUnitDelete(m_window);
    // Centred on the main window when there is one; otherwise it stays where Qt places it.
    if (QWidget* main = m_windows ? m_windows->mainWindow() : nullptr) {
        m_newDialog->adjustSize();
        m_newDialog->move(main->geometry().center() - m_newDialog->rect().center());
    }
    // The choice is asked before the unsaved-changes question, so cancelling it asks nothing. The
    // save question comes only once New is confirmed.
    if (m_newDialog->exec() != QDialog::Accepted || !keepOrSaveChanges(Before::New))
        return;
    m_core.newConfiguration(static_cast<TCore::NewChoice>(m_newDialog->choice()));
}

bool DocumentCommands::open()
{
    // The guard runs before the file dialog, so cancelling the save question never shows that
    // dialog.
    if (!keepOrSaveChanges(Before::Open))
        return false;
    QFileDialog dialog(m_window, Tr(kOpenHint));
    PrepareFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(Tr(kProjectFilter));
    const QString current = PathOf(m_core.currentFilePath());
    if (!current.isEmpty())
        dialog.setDirectory(QFileInfo(current).absolutePath());
    // ExistingFile mode only accepts a file that exists; an empty selection also counts as a
    // cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    return openFile(dialog.selectedFiles().first());
}

bool DocumentCommands::openFile(const QString& path)
{
    // A failure shows the error and leaves the recent list unchanged. On success the path is
    // recorded before the warning below can appear.
    if (const FileStatus opened = m_core.open(QFile::encodeName(path).toStdString()); !opened) {
        ShowFileError(m_window, opened);
        return false;
    }
    remember(path);
    // Opened all the same: saved files of other programs may have a header of their own.
    if (const std::string warning = UnrecognizedFileWarning(m_core.image(), DisplayLanguage());
        !warning.empty()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("TWP-VK6"),
                        QString::fromStdString(warning), QMessageBox::Ok, m_window);
        box.setObjectName(QStringLiteral("unrecognizedFile"));
        FitTitle(box);
        box.exec();
    }
    return true;
}

bool DocumentCommands::save()
{
    const QString current = PathOf(m_core.currentFilePath());
    // An empty current path (an untitled document) goes to saveAs.
    return current.isEmpty() ? saveAs() : saveTo(current);
}

bool DocumentCommands::saveAs()
{
    QFileDialog dialog(m_window, Tr(kSaveAsHint));
    PrepareFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(Tr(kProjectSaveFilter));
    dialog.setDefaultSuffix(QStringLiteral("VK6"));
    // Replacing the current file needs no question; any other existing file does (below).
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // The dialog starts on the current file's folder and name when there is one.
    const QString current = PathOf(m_core.currentFilePath());
    if (!current.isEmpty()) {
        dialog.setDirectory(QFileInfo(current).absolutePath());
        dialog.selectFile(QFileInfo(current).fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString path = dialog.selectedFiles().first();
    // Absolute paths are compared, so picking the current file through another relative form still
    // skips the question. Any other existing file is asked about, with No as the default.
    if (QFileInfo::exists(path) &&
        QFileInfo(path).absoluteFilePath() != QFileInfo(current).absoluteFilePath()) {
        QMessageBox box(QMessageBox::Warning, Tr(kSaveAsHint), Tr(kReplace).arg(path),
                        QMessageBox::Yes | QMessageBox::No, m_window);
        box.setObjectName(QStringLiteral("replacePrompt"));
        box.setDefaultButton(QMessageBox::No);
        if (box.exec() != QMessageBox::Yes)
            return false;
    }
    return saveTo(path);
}

bool DocumentCommands::saveTo(const QString& path)
{
    // Each write runs under its own wait cursor, which is restored as soon as the write returns
    // and before any question is shown.
    const auto write = [&](TCore::SaveMode mode) {
        WaitCursor wait;
        return m_core.saveFile(NativeOf(path), mode);
    };
    // The first attempt refuses a file changed on disk. Only that problem leads to the question;
    // other failures fall through to the error below.
    FileStatus result = write(TCore::SaveMode::UnlessChangedOnDisk);
    if (result.problem == FileProblem::ChangedOnDisk) {
        switch (askAboutChangeOnDisk(path)) {
        case ChangeAnswer::Reload:
            // Reload drops the changes made here by reopening the file. It returns false even when
            // the reopen succeeds, so a caller such as keepOrSaveChanges does not go on as if the
            // changes were saved.
            if (const FileStatus reloaded = m_core.open(NativeOf(path)))
                remember(path);
            else
                ShowFileError(m_window, reloaded);
            return false; // nothing was saved
        // Returns the Save as dialog's own result, which may be a save to a new path.
        case ChangeAnswer::SaveAs: return saveAs();
        // Retries with the check off; the result goes through the same error handling as the first
        // attempt.
        case ChangeAnswer::Overwrite: result = write(TCore::SaveMode::Overwrite); break;
        case ChangeAnswer::Cancel: return false;
        }
    }
    if (!result) {
        ShowFileError(m_window, result); // another program's lock has its own message
        return false;
    }
    // Only a successful write makes the path the newest recent file.
    remember(path);
    return true;
}

DocumentCommands::ChangeAnswer DocumentCommands::askAboutChangeOnDisk(const QString& path)
{
    QMessageBox box(QMessageBox::Warning, Tr(kChangedTitle),
                    Tr(kChangedText).arg(QDir::toNativeSeparators(path)), QMessageBox::NoButton,
                    m_window);
    box.setObjectName(QStringLiteral("changedOnDiskPrompt"));
    box.setInformativeText(Tr(kChangedChoices));
    // Reload and Overwrite take the destructive role, since each discards one side's changes.
    QPushButton* reload = box.addButton(Tr(kReload), QMessageBox::DestructiveRole);
    QPushButton* saveAs = box.addButton(Tr(kSaveAs), QMessageBox::AcceptRole);
    QPushButton* overwrite = box.addButton(Tr(kOverwrite), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    reload->setObjectName(QStringLiteral("reloadButton"));
    saveAs->setObjectName(QStringLiteral("saveAsButton"));
    overwrite->setObjectName(QStringLiteral("overwriteButton"));
    // Enter keeps both versions; Escape does nothing.
    box.setDefaultButton(saveAs);
    box.setEscapeButton(cancel);
    box.exec();
    // The clicked button is compared with each one; anything else, Escape included, counts as
    // Cancel.
    if (box.clickedButton() == reload)
        return ChangeAnswer::Reload;
    if (box.clickedButton() == saveAs)
        return ChangeAnswer::SaveAs;
    if (box.clickedButton() == overwrite)
        return ChangeAnswer::Overwrite;
    return ChangeAnswer::Cancel;
}

QStringList DocumentCommands::RecentFiles()
{
    // Cuts the stored list to eight even if more were stored; a setting never written gives an
    // empty list.
    return ProgramSettings().value(setting::kRecentFiles).toStringList().mid(0, kRecentCount);
}

void DocumentCommands::remember(const QString& path)
{
    // Stored as an absolute path and moved to the front, with any earlier copy removed first so it
    // never appears twice. For example, remembering A in [B, A, C] gives [A, B, C].
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList files = RecentFiles();
    files.removeAll(absolute);
    files.prepend(absolute);
    storeRecentFiles(files);
}

void DocumentCommands::fillRecentMenu()
{
    // Entries are numbered from 1 with that number as the mnemonic, so the first reads "&1 path".
    m_recent->clear();
    const QStringList files = RecentFiles();
    int number = 0;
    for (const QString& file : files) {
        QAction* item = m_recent->addAction(QStringLiteral("&%1 %2").arg(++number).arg(file));
        // The item captures its own path. If the file is gone from disk, it is removed from the
        // stored list and reported instead of opened.
        connect(item, &QAction::triggered, this, [this, file] {
            if (!QFileInfo::exists(file)) {
                // Re-reads the stored list instead of the menu's copy, since another window may
                // have changed it after this menu was filled.
                QStringList kept = RecentFiles();
                kept.removeAll(file);
                storeRecentFiles(kept);
                QMessageBox box(QMessageBox::Information, QStringLiteral("TWP-VK6"),
                                Tr(kMissing).arg(file), QMessageBox::Ok, m_window);
                box.setObjectName(QStringLiteral("missingRecentFile"));
                box.exec();
                return;
            }
            // The usual unsaved-changes guard, with the Open wording, runs only for a file that
            // still exists.
            if (keepOrSaveChanges(Before::Open))
                openFile(file);
        });
    }
    // An empty list disables the submenu.
    m_recent->setEnabled(!files.isEmpty());
}

} // namespace vk6
