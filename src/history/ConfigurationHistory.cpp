#include "history/ConfigurationHistory.h"

#include "model/DisplayLanguage.h"
#include "model/FileStatus.h"
#include "model/FilledText.h"
#include "model/NativePath.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "model/ProgramSettings.h"
#include "units/UnitDiff.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QSysInfo>
#include <QThread>
#include <QTimeZone>

#include <git2.h>
#include <git2/sys/commit.h>
#include <git2/sys/odb_backend.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace vk6 {
namespace {

constexpr BiText kNotRecorded{"履歴に記録できませんでした (%1): %2",
                              "The history was not recorded (%1): %2"};
constexpr BiText kNoVersion{"履歴にこの版はありません: %1",
                            "The history holds no such version: %1"};
constexpr BiText kNoHistory{"履歴がありません: %1", "There is no history in %1"};
constexpr BiText kDetached{"履歴のリポジトリはブランチ上にありません (HEAD が切り離されています)",
                           "The history repository is on no branch (its HEAD is detached)"};
constexpr BiText kFileInTheWay{"ファイルです（フォルダではありません）",
                               "it is a file, not a folder"};
constexpr BiText kWorkTree{
    "%1 は作業ツリーのある git リポジトリのため、履歴には使いません（履歴は専用のベアリポジトリに"
    "記録します）。別のフォルダを選んでください",
    "%1 is a git repository with a work tree, which the history does not record into (it keeps "
    "its versions in a bare repository of its own); choose another folder"};
constexpr BiText kBusy{"履歴のリポジトリが他のプログラムによってロックされています",
                       "The history repository stays locked by another program"};

constexpr const char* kEventTrailer = "Vk6-Event: ";
constexpr const char* kPathTrailer = "Vk6-Path: ";
// Packing starts once this many recordings have gathered loose (about 200 objects).
constexpr int kLooseCommitsBeforePacking = 25;
// libgit2 keeps every pack it has once found open, those a merge has removed since too: lookups
// would go through ever more of them, and the removed ones would keep their room on the disk.
// The repository is opened anew after this many recordings, which lets go of them.
constexpr int kRecordingsBeforeReopening = kLooseCommitsBeforePacking;
// A loose object that no pack holds is removed once it is this old: nothing reaches it, and no
// recording can be about to (a recording takes milliseconds between writing it and moving the
// branch to a commit that reaches it).
constexpr int kUnreachableKeptSeconds = 3600;
// About how many objects a packing of kLooseCommitsBeforePacking recordings packs.
constexpr quint32 kPackingObjects = 175;
// Packs of one tier (PacksToMerge) merged into one.
constexpr int kPacksPerTier = 4;
// A pack of this many objects (about 1200 recordings) is merged no more: a merge takes time in
// proportion to what it packs (about a second for this many), and packs this large grow in number
// only by one for every thousand or so recordings.
constexpr quint32 kSettledPackObjects = 8192;
// A disk with less room than this for the history is full: a recording writes about this much.
constexpr qint64 kFullDiskBytes = 64 * 1024;
// A ref's lock file older than this was left by a program that died while holding it (a
// recording holds it for well under a millisecond).
constexpr int kStaleLockSeconds = 2;

struct EventRow {
    HistoryEvent event;
    const char* key;
    BiText text;    // in lists
    BiText subject; // a commit's first line; %1 the file's name or the device
};
constexpr EventRow kEvents[] = {
    {HistoryEvent::Saved, "saved", {"保存", "Saved"}, {"%1 を保存", "Saved %1"}},
    {HistoryEvent::Read,
     "read",
     {"計器から読込み", "Read from the instrument"},
     {"%1 の計器から読込み", "Read from the instrument on %1"}},
    {HistoryEvent::BackupBeforeWrite,
     "backup-before-write",
     {"書込み前のバックアップ", "Backup before write"},
     {"%1 の計器の書込み前のバックアップ", "Backup before write to the instrument on %1"}},
    {HistoryEvent::Written,
     "written",
     {"計器へ書込み", "Written to the instrument"},
     {"%1 の計器へ書込み", "Written to the instrument on %1"}},
    {HistoryEvent::Backup,
     "backup",
     {"計器のバックアップ", "Backup of the instrument"},
     {"%1 の計器のバックアップ", "Backup of the instrument on %1"}},
    {HistoryEvent::Approved,
     "approved",
     {"承認", "Approved"},
     {"%1 の構成を承認", "Approved the configuration of %1"}},
    {HistoryEvent::Other, "", {"その他", "Other"}, {"%1", "%1"}},
};

const EventRow& RowOf(HistoryEvent event)
{
    for (const EventRow& row : kEvents)
        if (row.event == event)
            return row;
    return kEvents[std::size(kEvents) - 1];
}

QString Qs(const std::string& s)
{
    return QString::fromStdString(s);
}

std::string GitErrorText()
{
    const git_error* e = git_error_last();
    return e && e->message ? e->message : "unknown error";
}

// Why a recording in `folder` could not be written, `error` the system's error of the failure (0
// when unknown): a full disk said in words (libgit2 does not always keep the system's error), else
// libgit2's text.
std::string WriteErrorText(const std::string& folder, int error, Language lang)
{
    const QStorageInfo storage(FromNativePath(folder));
    if (error == ENOSPC || error == EDQUOT ||
        (storage.isValid() && storage.bytesAvailable() < kFullDiskBytes))
        return FileProblemText(FileFailure(FileProblem::NoSpace, folder), lang);
    return GitErrorText();
}

// Owners of libgit2's objects, freed however a function leaves.
template <typename T, void (*Free)(T*)> struct Owned {
    T* p = nullptr;
    Owned() = default;
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { reset(); }
    void reset()
    {
        if (p)
            Free(p);
        p = nullptr;
    }
    T** out()
    {
        reset();
        return &p;
    }
    T* get() const { return p; }
};
using Commit = Owned<git_commit, git_commit_free>;
using Tree = Owned<git_tree, git_tree_free>;
using TreeEntry = Owned<git_tree_entry, git_tree_entry_free>;
using Reference = Owned<git_reference, git_reference_free>;
using Signature = Owned<git_signature, git_signature_free>;
using Blob = Owned<git_blob, git_blob_free>;
using Walk = Owned<git_revwalk, git_revwalk_free>;
using Object = Owned<git_object, git_object_free>;
using PackBuilder = Owned<git_packbuilder, git_packbuilder_free>;
using Odb = Owned<git_odb, git_odb_free>;

std::string Hex(const git_oid& oid)
{
    char text[GIT_OID_HEXSZ + 1];
    git_oid_tostr(text, sizeof text, &oid);
    return text;
}

// The trailers and the note of a commit's message made here; other commits have neither.
struct Message {
    HistoryEvent event = HistoryEvent::Other;
    std::string path;
    std::string subject;
    std::string note;
};

Message ParseMessage(const char* text)
{
    Message m;
    const QString all = QString::fromUtf8(text ? text : "");
    QStringList paragraphs = all.split(QStringLiteral("\n\n"));
    m.subject = paragraphs.isEmpty() ? std::string() : paragraphs.first().trimmed().toStdString();
    if (paragraphs.size() >= 2) {
        bool ours = false;
        for (const QString& line : paragraphs.last().split('\n')) {
            if (line.startsWith(kEventTrailer)) {
                m.event = HistoryEventFromKey(
                    line.mid(int(strlen(kEventTrailer))).trimmed().toStdString());
                ours = true;
            } else if (line.startsWith(kPathTrailer)) {
                m.path = line.mid(int(strlen(kPathTrailer))).trimmed().toStdString();
                ours = true;
            }
        }
        if (ours)
            paragraphs.removeLast();
        paragraphs.removeFirst();
        m.note = paragraphs.join(QStringLiteral("\n\n")).trimmed().toStdString();
    }
    return m;
}

std::string MakeMessage(const HistoryEntry& entry, Language lang)
{
    std::string message = FilledText(RowOf(entry.event).subject, lang, {entry.label}) + "\n\n";
    // A note is one paragraph: a blank line in it would end it early.
    QString note = Qs(entry.note).trimmed();
    note.replace(QStringLiteral("\r"), QString());
    while (note.contains(QStringLiteral("\n\n")))
        note.replace(QStringLiteral("\n\n"), QStringLiteral("\n"));
    if (!note.isEmpty())
        message += note.toStdString() + "\n\n";
    message += std::string(kEventTrailer) + HistoryEventKey(entry.event) + "\n";
    message += std::string(kPathTrailer) + entry.path + "\n";
    return message;
}

// The author: the repository's git configuration (user.name, user.email), else the login name
// at this host (from the environment, else the account's own).
int MakeSignature(git_signature** out, git_repository* repo)
{
    if (git_signature_default(out, repo) == 0)
        return 0;
    QString login = qEnvironmentVariable("USER");
    if (login.isEmpty())
        login = qEnvironmentVariable("LOGNAME");
    if (login.isEmpty())
        if (const passwd* account = getpwuid(getuid()); account && account->pw_name)
            login = QString::fromLocal8Bit(account->pw_name);
    if (login.isEmpty())
        login = QStringLiteral("unknown");
    QString host = QSysInfo::machineHostName();
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    const QByteArray name = login.toUtf8();
    const QByteArray email = (login + '@' + host).toUtf8();
    return git_signature_now(out, name.constData(), email.constData());
}

bool ParseProject(const git_blob* blob, ProjectBytes& bytes)
{
    if (!blob || git_blob_rawsize(blob) != static_cast<git_object_size_t>(kProjectFileSize))
        return false;
    std::memcpy(bytes.data(), git_blob_rawcontent(blob), kProjectFileSize);
    return true;
}

// Whether a loose file of the object exists under `objects`.
QString LoosePath(const QString& objects, const git_oid& oid)
{
    const QString hex = QString::fromStdString(Hex(oid));
    return objects + '/' + hex.left(2) + '/' + hex.mid(2);
}

} // namespace

const char* HistoryEventKey(HistoryEvent event)
{
    return RowOf(event).key;
}

HistoryEvent HistoryEventFromKey(const std::string& key)
{
    for (const EventRow& row : kEvents)
        if (!key.empty() && key == row.key)
            return row.event;
    return HistoryEvent::Other;
}

std::string HistoryEventText(HistoryEvent event, Language lang)
{
    return RowOf(event).text.in(lang);
}

std::string FileHistoryPath(const std::string& path)
{
    const QString clean = QDir::cleanPath(QFileInfo(FromNativePath(path)).absoluteFilePath());
    return ToNativePath(QStringLiteral("files") + (clean.startsWith('/') ? "" : "/") + clean);
}

std::string StableDevicePath(const std::string& device)
{
    if (device.empty() || device.rfind("/dev/serial/by-id/", 0) == 0)
        return device;
    const QString target = QFileInfo(FromNativePath(device)).canonicalFilePath();
    if (target.isEmpty())
        return device;
    QDir byId(QStringLiteral("/dev/serial/by-id"));
    const QFileInfoList links =
        byId.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& link : links)
        if (link.canonicalFilePath() == target)
            return ToNativePath(link.absoluteFilePath());
    return device;
}

std::string InstrumentDeviceName(const std::string& device)
{
    QString where = QDir::cleanPath(FromNativePath(StableDevicePath(device)));
    while (where.startsWith('/'))
        where.remove(0, 1);
    // Folders git cannot hold ("." and "..", ".git") become names it can.
    QStringList parts;
    for (QString part : where.split('/', Qt::SkipEmptyParts)) {
        if (part == "." || part == ".." || part.compare(".git", Qt::CaseInsensitive) == 0)
            part.prepend('_');
        parts << part;
    }
    if (parts.isEmpty())
        parts << QStringLiteral("instrument");
    return ToNativePath(parts.join('/'));
}

int32_t AdministrationNumber(const ConfigImage& configuration)
{
    const ParameterDef* administration = Find(1, 1, 1); // C01
    return administration ? RawValue(configuration, *administration) : 0;
}

namespace {
constexpr const char* kInstrumentsFolder = "instruments/";
}

std::string InstrumentHistoryFolder(const std::string& device)
{
    return kInstrumentsFolder + InstrumentDeviceName(device) + "/";
}

std::string InstrumentFileName(int32_t number)
{
    return "C01_" + std::to_string(number) + ".VK6";
}

std::string InstrumentHistoryPath(const std::string& device, const ConfigImage& configuration)
{
    return InstrumentHistoryFolder(device) +
           InstrumentFileName(AdministrationNumber(configuration));
}

std::string ApprovedHistoryPath(const std::string& name)
{
    return "approved/" + name + ".VK6";
}

std::string InstrumentPathLabel(const std::string& path)
{
    const std::string folder = kInstrumentsFolder;
    return path.rfind(folder, 0) == 0 ? path.substr(folder.size()) : path;
}

// ---- The repository -----------------------------------------------------------------------------

struct ConfigurationHistory::Repo {
    git_repository* repo = nullptr;
    int recordings = 0; // since it was opened
    ~Repo()
    {
        if (repo)
            git_repository_free(repo);
    }
};

std::string ConfigurationHistory::DefaultFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return ToNativePath(data + "/twpvk6/history");
}

std::string ConfigurationHistory::ChosenFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("TWPVK6_HISTORY");
    if (fromEnvironment == QLatin1String("off"))
        return {};
    if (!fromEnvironment.isEmpty())
        return ToNativePath(fromEnvironment);
    const QSettings settings = ProgramSettings();
    if (!settings.value(setting::kHistoryKeep, true).toBool())
        return {};
    const QString chosen = settings.value(setting::kHistoryFolder).toString();
    return chosen.isEmpty() ? DefaultFolder() : ToNativePath(chosen);
}

ConfigurationHistory::ConfigurationHistory(std::string folder) : m_folder(std::move(folder))
{
    git_libgit2_init();
    // A recording writes each object just before the tree, commit or branch that names it: libgit2
    // looking each one up again first (the history is its only user here) would only cost time.
    git_libgit2_opts(GIT_OPT_ENABLE_STRICT_OBJECT_CREATION, 0);
}

std::string ConfigurationHistory::warnOnce(const HistoryStatus& status)
{
    const std::lock_guard<std::mutex> serialised(m_mutex);
    if (status.ok || m_warned)
        return {};
    m_warned = true;
    return status.reason;
}

bool ConfigurationHistory::open(bool create, HistoryStatus& status)
{
    const Language lang = DisplayLanguage();
    if (m_repo)
        return true;
    if (m_folder.empty()) {
        status = {false, FilledText(kNoHistory, lang, {m_folder}), {}};
        return false;
    }
    // A file in the folder's place: libgit2 would say only that it cannot make the folder.
    if (const QFileInfo place(FromNativePath(m_folder)); place.exists() && !place.isDir()) {
        status = {false, FilledText(kNotRecorded, lang, {m_folder, kFileInTheWay.in(lang)}), {}};
        return false;
    }
    auto repo = std::make_unique<Repo>();
    int rc = git_repository_open_ext(&repo->repo, m_folder.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH,
                                     nullptr);
    std::string initError;
    // Two programs creating it at the same moment: the one that finds the other's half-made
    // repository looks again.
    for (int attempt = 0; rc == GIT_ENOTFOUND && create && attempt < 10; ++attempt) {
        // A bare repository: nobody works in it, it only keeps versions and can be pushed.
        git_repository_init_options options = GIT_REPOSITORY_INIT_OPTIONS_INIT;
        options.flags = GIT_REPOSITORY_INIT_BARE | GIT_REPOSITORY_INIT_MKPATH;
        options.initial_head = "main";
        options.description = "TWP-VK6: every configuration saved, read or written";
        rc = git_repository_init_ext(&repo->repo, m_folder.c_str(), &options);
        if (rc == 0)
            break;
        initError = GitErrorText();
        QThread::msleep(5 + QRandomGenerator::global()->bounded(20));
        rc = git_repository_open_ext(&repo->repo, m_folder.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH,
                                     nullptr);
    }
    if (rc != 0) {
        status = {false,
                  rc == GIT_ENOTFOUND && initError.empty()
                      ? FilledText(kNoHistory, lang, {m_folder})
                      : FilledText(kNotRecorded, lang,
                                   {m_folder, initError.empty() ? GitErrorText() : initError}),
                  {}};
        return false;
    }
    // A repository somebody works in: a commit would move the branch under the files checked out
    // there, which would then show as changed back. The history keeps a repository of its own.
    if (!git_repository_is_bare(repo->repo)) {
        status = {false, FilledText(kWorkTree, lang, {m_folder}), {}};
        return false;
    }
    m_repo = std::move(repo);
    return true;
}

namespace {

// One attempt at a commit on the branch HEAD names. GIT_EMODIFIED, GIT_EEXISTS and GIT_ELOCKED say
// that another program moved or holds the branch: the caller tries again.
int CommitOnce(git_repository* repo, const HistoryEntry& entry, const std::string& message,
               std::string& branchOut, git_oid& made)
{
    Reference head;
    int rc = git_reference_lookup(head.out(), repo, "HEAD");
    if (rc != 0)
        return rc;
    if (git_reference_type(head.get()) != GIT_REFERENCE_SYMBOLIC) {
        branchOut.clear();
        return GIT_EINVALID;
    }
    const std::string branch = git_reference_symbolic_target(head.get());
    branchOut = branch;

    git_oid parentId;
    const bool hasParent = git_reference_name_to_id(&parentId, repo, branch.c_str()) == 0;
    Commit parent;
    Tree baseline; // none for the first commit: the tree is made from the updates alone
    if (hasParent) {
        if ((rc = git_commit_lookup(parent.out(), repo, &parentId)) != 0 ||
            (rc = git_commit_tree(baseline.out(), parent.get())) != 0)
            return rc;
    }

    git_oid projectId, textId;
    if ((rc = git_blob_create_from_buffer(&projectId, repo, entry.bytes.data(),
                                          entry.bytes.size())) != 0 ||
        (rc = git_blob_create_from_buffer(&textId, repo, entry.text.data(), entry.text.size())) !=
            0)
        return rc;
    const std::string textPath = entry.path + ".txt";
    git_tree_update updates[2] = {};
    updates[0].action = GIT_TREE_UPDATE_UPSERT;
    updates[0].id = projectId;
    updates[0].filemode = GIT_FILEMODE_BLOB;
    updates[0].path = entry.path.c_str();
    updates[1].action = GIT_TREE_UPDATE_UPSERT;
    updates[1].id = textId;
    updates[1].filemode = GIT_FILEMODE_BLOB;
    updates[1].path = textPath.c_str();
    git_oid treeId;
    if ((rc = git_tree_create_updated(&treeId, repo, baseline.get(), 2, updates)) != 0)
        return rc;

    Signature author;
    if ((rc = MakeSignature(author.out(), repo)) != 0)
        return rc;
    const git_oid* parents[1] = {&parentId};
    if ((rc = git_commit_create_from_ids(&made, repo, nullptr, author.get(), author.get(), "UTF-8",
                                         message.c_str(), &treeId, hasParent ? 1 : 0, parents)) !=
        0)
        return rc;

    // The branch moves only from where this commit's parent was.
    Reference moved;
    const std::string log = "commit: " + message.substr(0, message.find('\n'));
    return hasParent
               ? git_reference_create_matching(moved.out(), repo, branch.c_str(), &made, 1,
                                               &parentId, log.c_str())
               : git_reference_create(moved.out(), repo, branch.c_str(), &made, 0, log.c_str());
}

// A lock file of `branch` left by a program that died while it held it.
void RemoveStaleLock(git_repository* repo, const std::string& branch)
{
    const QString lock =
        QString::fromUtf8(git_repository_path(repo)) + Qs(branch) + QStringLiteral(".lock");
    const QFileInfo info(lock);
    if (info.exists() &&
        info.lastModified().secsTo(QDateTime::currentDateTimeUtc()) > kStaleLockSeconds)
        QFile::remove(lock);
}

// A lock taken with flock() on a file of the repository: released when it goes, and by the system
// when its process dies, so that no lock is ever left behind. Two of them conflict within one
// process too (each opens the file anew).
class RepositoryLock {
public:
    // Takes the lock on `path`, trying for up to `waitMs`; held() says whether it was taken.
    RepositoryLock(const QString& path, int waitMs)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd < 0)
            return;
        QElapsedTimer waited;
        waited.start();
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || waited.elapsed() >= waitMs) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
            QThread::usleep(200 + QRandomGenerator::global()->bounded(800));
        }
    }
    ~RepositoryLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RepositoryLock(const RepositoryLock&) = delete;
    RepositoryLock& operator=(const RepositoryLock&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// The lock every recording takes around its commit, so that programs recording at once take
// turns instead of racing for the branch (the loser of a race leaves objects nothing reaches), and
// the lock of whoever packs the repository: one at a time.
QString RecordLockPath(git_repository* repo)
{
    return QString::fromUtf8(git_repository_path(repo)) + QStringLiteral("vk6-record.lock");
}
QString PackingLockPath(git_repository* repo)
{
    return QString::fromUtf8(git_repository_path(repo)) + QStringLiteral("vk6-packing.lock");
}

QString ObjectsFolder(git_repository* repo)
{
    return QString::fromUtf8(git_repository_path(repo)) + QStringLiteral("objects");
}

// How many commits from `tip` back are loose (stops at `limit` and at the first packed one).
int LooseCommitsFrom(git_repository* repo, const QString& objects, git_oid id, int limit)
{
    int count = 0;
    while (count < limit && QFileInfo::exists(LoosePath(objects, id))) {
        ++count;
        Commit commit;
        if (git_commit_lookup(commit.out(), repo, &id) != 0 ||
            git_commit_parentcount(commit.get()) == 0)
            break;
        id = *git_commit_parent_id(commit.get(), 0);
    }
    return count;
}

// The loose commits the branches reach (`tips`: where the branches are), walked back to the first
// packed ones (`packed`), which stand with everything they reach in a pack already: a pack is only
// ever made of whole histories. `onlyBranches` says whether branches are all the repository's
// references point from (no tags or other references a user may have made, no detached HEAD):
// only then is a loose object none of these commits reaches known to be reached by nothing.
bool LooseHistory(git_repository* repo, const QString& objects, std::vector<git_oid>& tips,
                  std::vector<git_oid>& packed, bool& onlyBranches)
{
    git_reference_iterator* refs = nullptr;
    if (git_reference_iterator_new(&refs, repo) != 0)
        return false;
    onlyBranches = git_repository_head_detached(repo) == 0;
    git_reference* ref = nullptr;
    while (git_reference_next(&ref, refs) == 0) {
        const git_oid* target = git_reference_target(ref);
        if (target && std::strncmp(git_reference_name(ref), "refs/heads/", 11) == 0)
            tips.push_back(*target);
        else
            onlyBranches = false;
        git_reference_free(ref);
    }
    git_reference_iterator_free(refs);
    std::vector<git_oid> todo = tips;
    std::set<std::string> seen;
    while (!todo.empty()) {
        const git_oid id = todo.back();
        todo.pop_back();
        if (!seen.insert(Hex(id)).second)
            continue;
        if (!QFileInfo::exists(LoosePath(objects, id))) {
            packed.push_back(id);
            continue;
        }
        Commit commit;
        if (git_commit_lookup(commit.out(), repo, &id) != 0)
            return false;
        for (unsigned k = 0; k < git_commit_parentcount(commit.get()); ++k)
            todo.push_back(*git_commit_parent_id(commit.get(), k));
    }
    return true;
}

// The object store as the packs alone hold it.
bool PackedObjects(Odb& packed, const QString& objects)
{
    git_odb_backend* backend = nullptr;
    if (git_odb_new(packed.out()) != 0 ||
        git_odb_backend_pack(&backend, objects.toUtf8().constData()) != 0)
        return false;
    if (git_odb_add_backend(packed.get(), backend, 1) != 0) {
        backend->free(backend);
        return false;
    }
    return true;
}

void RefreshObjects(git_repository* repo)
{
    Odb own;
    if (git_repository_odb(own.out(), repo) == 0)
        git_odb_refresh(own.get());
}

// The loose objects of the commits made since the last packing go into a pack of their own
// (deltas between the versions keep it small); then every loose file a pack holds is removed, and
// so is every other one older than kUnreachableKeptSeconds: nothing reaches it (a program killed
// between writing its objects and moving the branch). Anything that fails leaves the loose
// objects where they are: the repository stays whole either way.
bool PackLooseObjects(git_repository* repo)
{
    const QString objects = ObjectsFolder(repo);
    std::vector<git_oid> tips, packed;
    bool onlyBranches = false;
    if (!LooseHistory(repo, objects, tips, packed, onlyBranches) || tips.empty())
        return false;
    Walk walk;
    if (git_revwalk_new(walk.out(), repo) != 0)
        return false;
    for (const git_oid& id : tips)
        if (git_revwalk_push(walk.get(), &id) != 0)
            return false;
    for (const git_oid& id : packed)
        git_revwalk_hide(walk.get(), &id);
    PackBuilder pack;
    if (git_packbuilder_new(pack.out(), repo) != 0)
        return false;
    git_packbuilder_set_threads(pack.get(), 1);
    if (git_packbuilder_insert_walk(pack.get(), walk.get()) != 0)
        return false;
    if (git_packbuilder_object_count(pack.get()) > 0 &&
        git_packbuilder_write(pack.get(), nullptr, 0, nullptr, nullptr) != 0)
        return false;

    Odb inPacks;
    if (!PackedObjects(inPacks, objects))
        return false;
    // Every loose file a pack holds goes. One that no pack holds and that is old goes too, but
    // only while no recording is under way, and looked at again just before: a recording that
    // finds the object it writes loose touches it. Those are few (what a program killed before
    // moving the branch left), so that a packing seldom keeps a recording waiting.
    std::vector<QString> old;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (QDirIterator it(objects, QDir::Dirs | QDir::NoDotAndDotDot); it.hasNext();) {
        const QString dir = it.next();
        if (QFileInfo(dir).fileName().size() != 2)
            continue;
        for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files)) {
            const QString file = f.absoluteFilePath();
            if (f.fileName().startsWith(QLatin1String("tmp_"))) {
                // A temporary object of a program killed while writing it.
                if (f.lastModified().secsTo(now) > kUnreachableKeptSeconds)
                    QFile::remove(file);
                continue;
            }
            git_oid id;
            const QString hex = QFileInfo(dir).fileName() + f.fileName();
            if (git_oid_fromstr(&id, hex.toLatin1().constData()) != 0)
                continue;
            if (git_odb_exists(inPacks.get(), &id))
                QFile::remove(file);
            else if (onlyBranches && f.lastModified().secsTo(now) > kUnreachableKeptSeconds)
                old.push_back(file);
        }
    }
    if (!old.empty()) {
        const RepositoryLock recording(RecordLockPath(repo), 0);
        for (const QString& file : old)
            if (recording.held() && QFileInfo(file).lastModified().secsTo(
                                        QDateTime::currentDateTimeUtc()) > kUnreachableKeptSeconds)
                QFile::remove(file);
    }
    RefreshObjects(repo);
    return true;
}

struct PackFile {
    QString index; // .../pack-<hash>.idx
    quint32 objects = 0;
};

// The number of objects a pack holds, as its index says (0 when it cannot be read).
quint32 PackObjectCount(const QString& index)
{
    QFile file(index);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = file.read(8 + 256 * 4);
    // Version 2 starts with "\377tOc" and the version; version 1 with the fan-out table itself.
    const int fanout = head.startsWith("\377tOc") ? 8 : 0;
    if (head.size() < fanout + 256 * 4)
        return 0;
    const auto* last = reinterpret_cast<const uchar*>(head.constData() + fanout + 255 * 4);
    return quint32(last[0]) << 24 | quint32(last[1]) << 16 | quint32(last[2]) << 8 | last[3];
}

// The packs a merge may take: every pack but those marked to keep (.keep) and those that have
// grown to kSettledPackObjects, smallest first.
std::vector<PackFile> MergeablePacks(const QString& objects)
{
    std::vector<PackFile> packs;
    const QDir folder(objects + QStringLiteral("/pack"));
    for (const QFileInfo& idx : folder.entryInfoList({QStringLiteral("pack-*.idx")}, QDir::Files)) {
        const QString base = idx.absoluteFilePath().chopped(4);
        if (!QFileInfo::exists(base + QStringLiteral(".pack")) ||
            QFileInfo::exists(base + QStringLiteral(".keep")))
            continue;
        const quint32 count = PackObjectCount(idx.absoluteFilePath());
        if (count > 0 && count < kSettledPackObjects)
            packs.push_back({idx.absoluteFilePath(), count});
    }
    std::sort(packs.begin(), packs.end(),
              [](const PackFile& a, const PackFile& b) { return a.objects < b.objects; });
    return packs;
}

// A pack's tier: 0 up to four times a packing's usual size, then one more for every fourfold.
int Tier(quint32 objects)
{
    int tier = 0;
    for (quint32 size = kPackingObjects * 4; objects >= size && tier < 16; size *= 4)
        ++tier;
    return tier;
}

// How many of the smallest packs to merge: once a tier holds kPacksPerTier packs, they are merged
// with every smaller one into a pack of the next tier. The number of packs then stays within
// kPacksPerTier - 1 a tier, and each object is packed again once a tier.
std::size_t PacksToMerge(const std::vector<PackFile>& packs)
{
    std::map<int, int> inTier;
    for (const PackFile& p : packs)
        ++inTier[Tier(p.objects)];
    for (const auto& [tier, count] : inTier)
        if (count >= kPacksPerTier) {
            std::size_t merged = 0;
            while (merged < packs.size() && Tier(packs[merged].objects) <= tier)
                ++merged;
            return merged;
        }
    return 0;
}

int InsertObject(const git_oid* id, void* pack)
{
    return git_packbuilder_insert(static_cast<git_packbuilder*>(pack), id, nullptr);
}

// libgit2's progress reports, which stop a merge once the program is leaving.
int StopMerging(int, uint32_t, uint32_t, void* leaving)
{
    return static_cast<const std::atomic<bool>*>(leaving)->load() ? -1 : 0;
}
int StopIndexing(const git_indexer_progress*, void* leaving)
{
    return static_cast<const std::atomic<bool>*>(leaving)->load() ? -1 : 0;
}

// Merges the smallest packs into one (PacksToMerge), then removes them: their index first, so that
// no program finds a pack through it any longer (a program that still looks finds the objects in
// the new pack, which is whole before anything goes). A merge drops nothing: what a pack holds
// may be what a recording under way has just found there instead of writing it. A program that is
// `leaving` stops: the packs stay as they were, for a later merge.
void MergePacks(git_repository* repo, std::atomic<bool>& leaving)
{
    const QString objects = ObjectsFolder(repo);
    std::vector<PackFile> packs = MergeablePacks(objects);
    packs.resize(PacksToMerge(packs));
    if (packs.empty())
        return;
    PackBuilder pack;
    if (git_packbuilder_new(pack.out(), repo) != 0)
        return;
    git_packbuilder_set_threads(pack.get(), 1); // leaves the other processors to the program
    git_packbuilder_set_callbacks(pack.get(), StopMerging, &leaving);
    for (const PackFile& p : packs) {
        git_odb_backend* backend = nullptr;
        Odb one;
        if (git_odb_new(one.out()) != 0 ||
            git_odb_backend_one_pack(&backend, p.index.toUtf8().constData()) != 0)
            return;
        if (git_odb_add_backend(one.get(), backend, 1) != 0) {
            backend->free(backend);
            return;
        }
        if (git_odb_foreach(one.get(), InsertObject, pack.get()) != 0)
            return;
    }
    if (leaving || git_packbuilder_write(pack.get(), nullptr, 0, StopIndexing, &leaving) != 0)
        return;
    const QString made = QStringLiteral("pack-") +
                         QString::fromLatin1(git_packbuilder_name(pack.get())) +
                         QStringLiteral(".idx");
    RefreshObjects(repo);
    for (const PackFile& p : packs) {
        if (QFileInfo(p.index).fileName() == made)
            continue; // the same objects made the same pack
        const QString base = p.index.chopped(4);
        QFile::remove(p.index);
        QFile::remove(base + QStringLiteral(".pack"));
        QFile::remove(base + QStringLiteral(".rev"));
    }
    RefreshObjects(repo);
}

// What `git gc --auto` would do: once enough commits have gathered loose behind the branch HEAD
// names, they are packed, the loose objects nothing needs go, and the smallest packs are merged,
// so that the repository stays small and fast to read without anyone tending it. One program
// does it at a time; another that finds it under way waits for it to end (a while only, when
// the program is `leaving`) and looks again: what was recorded meanwhile may still be loose. Says
// whether it packed.
bool Maintain(git_repository* repo, std::atomic<bool>& leaving)
{
    const auto looseEnough = [repo] {
        git_oid tip;
        return git_reference_name_to_id(&tip, repo, "HEAD") == 0 &&
               LooseCommitsFrom(repo, ObjectsFolder(repo), tip, kLooseCommitsBeforePacking) >=
                   kLooseCommitsBeforePacking;
    };
    if (!looseEnough())
        return false;
    // Taken in steps of a tenth of a second, so that a program that is leaving meanwhile waits two
    // seconds at most.
    std::optional<RepositoryLock> packing;
    for (int waited = 0; waited < (leaving ? 2000 : 30000); waited += 100) {
        packing.emplace(PackingLockPath(repo), 100);
        if (packing->held())
            break;
    }
    if (!packing->held() || !looseEnough())
        return false;
    if (PackLooseObjects(repo))
        MergePacks(repo, leaving);
    return true;
}

} // namespace

// The thread that tends the repository after the recordings: each recording asks it to have a
// look (asks made while it works come to one more look), and it does the look with a repository
// of its own (libgit2 wants one a thread), at a lower priority than the program's own threads.
struct ConfigurationHistory::Tending {
    explicit Tending(std::string where) : folder(std::move(where))
    {
        thread = std::thread([this] { run(); });
    }
    ~Tending()
    {
        leaving = true;
        {
            const std::lock_guard<std::mutex> hold(mutex);
            stop = true;
        }
        changed.notify_all();
        thread.join();
    }
    Tending(const Tending&) = delete;
    Tending& operator=(const Tending&) = delete;

    void ask()
    {
        {
            const std::lock_guard<std::mutex> hold(mutex);
            asked = true;
        }
        changed.notify_all();
    }
    void waitUntilDone()
    {
        std::unique_lock<std::mutex> hold(mutex);
        changed.wait(hold, [this] { return !asked && !busy; });
    }

private:
    void run()
    {
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
        git_repository* repo = nullptr;
        std::unique_lock<std::mutex> hold(mutex);
        for (;;) {
            changed.wait(hold, [this] { return asked || stop; });
            if (!asked)
                break; // asked to stop, and nothing left to do
            asked = false;
            busy = true;
            hold.unlock();
            if (!repo)
                git_repository_open_ext(&repo, folder.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH,
                                        nullptr);
            // Opened anew after a packing, which lets go of the packs a merge removed.
            if (repo && Maintain(repo, leaving)) {
                git_repository_free(repo);
                repo = nullptr;
            }
            hold.lock();
            busy = false;
            changed.notify_all();
        }
        if (repo)
            git_repository_free(repo);
    }

    const std::string folder;
    std::mutex mutex;
    std::condition_variable changed;
    bool asked = false; // a recording asked for a look since the last one began
    bool busy = false;  // a look is under way
    bool stop = false;
    std::atomic<bool> leaving{false}; // a merge under way stops
    std::thread thread;               // last: it starts once the rest is there
};

ConfigurationHistory::~ConfigurationHistory()
{
    m_tending.reset();
    m_repo.reset();
    git_libgit2_shutdown();
}

void ConfigurationHistory::setFolder(std::string folder)
{
    const std::lock_guard<std::mutex> serialised(m_mutex);
    if (folder == m_folder)
        return;
    m_tending.reset();
    m_repo.reset();
    m_folder = std::move(folder);
    m_warned = false;
}

HistoryStatus ConfigurationHistory::record(const HistoryEntry& entry)
{
    const std::lock_guard<std::mutex> serialised(m_mutex);
    const Language lang = DisplayLanguage();
    HistoryStatus status;
    if (m_repo && m_repo->recordings >= kRecordingsBeforeReopening)
        m_repo.reset();
    if (!open(true, status))
        return status;
    git_repository* repo = m_repo->repo;
    ++m_repo->recordings;
    const std::string message = MakeMessage(entry, lang);

    // Programs recording at the same time take turns (for up to about ten seconds, then this one
    // goes on without its turn). Whoever moves the branch under this one all the same, or holds
    // its lock for a moment, makes this one start over on top of it.
    std::string branch;
    git_oid made;
    int rc = 0;
    int error = 0;
    {
        const RepositoryLock turn(RecordLockPath(repo), 10000);
        for (int attempt = 0; attempt < 400; ++attempt) {
            errno = 0;
            rc = CommitOnce(repo, entry, message, branch, made);
            error = errno;
            if (rc == 0)
                break;
            if (rc == GIT_ELOCKED)
                RemoveStaleLock(repo, branch);
            if (rc != GIT_EMODIFIED && rc != GIT_EEXISTS && rc != GIT_ELOCKED)
                break;
            QThread::msleep(1 + QRandomGenerator::global()->bounded(attempt < 20 ? 5 : 40));
        }
    }
    if (rc == GIT_EINVALID && branch.empty())
        return {false, FilledText(kNotRecorded, lang, {m_folder, kDetached.in(lang)}), {}};
    if (rc == GIT_EMODIFIED || rc == GIT_EEXISTS || rc == GIT_ELOCKED)
        return {false, FilledText(kNotRecorded, lang, {m_folder, kBusy.in(lang)}), {}};
    if (rc != 0)
        return {false,
                FilledText(kNotRecorded, lang, {m_folder, WriteErrorText(m_folder, error, lang)}),
                {}};
    if (!m_tending)
        m_tending = std::make_unique<Tending>(m_folder);
    m_tending->ask();
    return {true, {}, Hex(made)};
}

void ConfigurationHistory::waitForTending()
{
    const std::lock_guard<std::mutex> serialised(m_mutex);
    if (m_tending)
        m_tending->waitUntilDone();
}

std::vector<HistoryVersion>
ConfigurationHistory::versions(const std::string& path,
                               const ComputationDefinitionTable& definitions, HistoryStatus* status)
{
    const std::lock_guard<std::mutex> serialised(m_mutex);
    HistoryStatus local;
    HistoryStatus& st = status ? *status : local;
    st = {};
    std::vector<HistoryVersion> found;
    if (!open(false, st))
        return found;
    git_repository* repo = m_repo->repo;
    Walk walk;
    if (git_revwalk_new(walk.out(), repo) != 0)
        return found;
    if (git_revwalk_push_head(walk.get()) != 0)
        return found; // a repository with no commit yet holds no version
    git_revwalk_sorting(walk.get(), GIT_SORT_TOPOLOGICAL | GIT_SORT_TIME | GIT_SORT_REVERSE);

    // Oldest first, so that each version is compared with the one before it.
    std::optional<git_oid> previousBlob;
    ConfigImage previous;
    git_oid id;
    while (git_revwalk_next(&id, walk.get()) == 0) {
        Commit commit;
        if (git_commit_lookup(commit.out(), repo, &id) != 0)
            continue;
        const Message message = ParseMessage(git_commit_message(commit.get()));
        Tree tree;
        TreeEntry entry;
        if (git_commit_tree(tree.out(), commit.get()) != 0 ||
            git_tree_entry_bypath(entry.out(), tree.get(), path.c_str()) != 0)
            continue;
        const git_oid* blobId = git_tree_entry_id(entry.get());
        // A version is every commit made for this configuration, and any other commit that changed
        // it.
        const bool madeForIt = message.path == path;
        const bool changed = !previousBlob || !git_oid_equal(&*previousBlob, blobId);
        if (!madeForIt && !changed)
            continue;

        HistoryVersion v;
        v.id = Hex(id);
        const git_signature* author = git_commit_author(commit.get());
        v.time =
            QDateTime::fromSecsSinceEpoch(author->when.time, QTimeZone(author->when.offset * 60));
        v.event = message.event;
        v.subject = message.subject;
        v.note = message.note;
        v.author = std::string(author->name ? author->name : "") +
                   (author->email && *author->email ? std::string(" <") + author->email + ">" : "");
        ProjectBytes bytes;
        Blob blob;
        if (!changed) {
            v.changes = 0;
        } else if (git_blob_lookup(blob.out(), repo, blobId) == 0 &&
                   ParseProject(blob.get(), bytes)) {
            ConfigImage image;
            FromProjectBytes(image, bytes);
            if (previousBlob)
                v.changes = static_cast<int>([&] {
                    const ConfigurationDiff diff =
                        CompareConfigurations(previous, image, definitions, Language::English);
                    return diff.parameters.size() + diff.units.size();
                }());
            previous = std::move(image);
        }
        previousBlob = *blobId;
        found.push_back(std::move(v));
    }
    std::reverse(found.begin(), found.end());
    return found;
}

std::vector<std::string> ConfigurationHistory::kept(const std::string& folder)
{
    const std::lock_guard<std::mutex> serialised(m_mutex);
    std::vector<std::string> paths;
    HistoryStatus status;
    if (!open(false, status))
        return paths;
    Object object;
    Commit commit;
    Tree root;
    TreeEntry entry;
    Tree tree;
    std::string inside = folder;
    while (!inside.empty() && inside.back() == '/')
        inside.pop_back();
    if (git_revparse_single(object.out(), m_repo->repo, "HEAD") != 0 ||
        git_object_peel(reinterpret_cast<git_object**>(commit.out()), object.get(),
                        GIT_OBJECT_COMMIT) != 0 ||
        git_commit_tree(root.out(), commit.get()) != 0 ||
        git_tree_entry_bypath(entry.out(), root.get(), inside.c_str()) != 0 ||
        git_tree_entry_type(entry.get()) != GIT_OBJECT_TREE ||
        git_tree_lookup(tree.out(), m_repo->repo, git_tree_entry_id(entry.get())) != 0)
        return paths;
    for (std::size_t k = 0; k < git_tree_entrycount(tree.get()); ++k) {
        const git_tree_entry* e = git_tree_entry_byindex(tree.get(), k);
        const std::string name = git_tree_entry_name(e);
        if (git_tree_entry_type(e) == GIT_OBJECT_BLOB && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".VK6") == 0)
            paths.push_back(inside + "/" + name);
    }
    return paths;
}

std::optional<ProjectBytes> ConfigurationHistory::recordedAt(const std::string& revision,
                                                             std::string& path,
                                                             HistoryStatus* status)
{
    {
        const std::lock_guard<std::mutex> serialised(m_mutex);
        HistoryStatus local;
        HistoryStatus& st = status ? *status : local;
        st = {};
        if (!open(false, st))
            return std::nullopt;
        Object object;
        Commit commit;
        if (git_revparse_single(object.out(), m_repo->repo, revision.c_str()) != 0 ||
            git_object_peel(reinterpret_cast<git_object**>(commit.out()), object.get(),
                            GIT_OBJECT_COMMIT) != 0) {
            st = {false, FilledText(kNoVersion, DisplayLanguage(), {revision}), {}};
            return std::nullopt;
        }
        path = ParseMessage(git_commit_message(commit.get())).path;
        if (path.empty()) {
            st = {false, FilledText(kNoVersion, DisplayLanguage(), {revision}), {}};
            return std::nullopt;
        }
    }
    return projectAt(path, revision, status);
}

std::optional<ProjectBytes> ConfigurationHistory::projectAt(const std::string& path,
                                                            const std::string& revision,
                                                            HistoryStatus* status)
{
    const std::lock_guard<std::mutex> serialised(m_mutex);
    HistoryStatus local;
    HistoryStatus& st = status ? *status : local;
    st = {};
    const Language lang = DisplayLanguage();
    if (!open(false, st))
        return std::nullopt;
    git_repository* repo = m_repo->repo;
    Object object;
    Commit commit;
    Tree tree;
    TreeEntry entry;
    Blob blob;
    ProjectBytes bytes;
    if (git_revparse_single(object.out(), repo, revision.c_str()) != 0 ||
        git_object_peel(reinterpret_cast<git_object**>(commit.out()), object.get(),
                        GIT_OBJECT_COMMIT) != 0 ||
        git_commit_tree(tree.out(), commit.get()) != 0 ||
        git_tree_entry_bypath(entry.out(), tree.get(), path.c_str()) != 0 ||
        git_blob_lookup(blob.out(), repo, git_tree_entry_id(entry.get())) != 0 ||
        !ParseProject(blob.get(), bytes)) {
        st = {false, FilledText(kNoVersion, lang, {revision}), {}};
        return std::nullopt;
    }
    return bytes;
}

} // namespace vk6
