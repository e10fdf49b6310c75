#pragma once

#include "model/ConfigImage.h"
#include "model/Language.h"
#include "model/ProjectFile.h"
#include "units/ComputationDefinition.h"

#include <QDateTime>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The history of every configuration saved, read from an instrument or written to one: a git
// repository that only ever gains commits. Each commit holds one configuration as its project
// file and as its text form (ConfigurationText, in English so that whoever records, the lines
// compare), under the path that names what it is the configuration of:
//   files/<the file's absolute path>            and  files/<...>.txt         for a saved file
//   instruments/<device>/C01_<number>.VK6       and  instruments/<...>.txt   for an instrument
//   approved/<name>.VK6                          and  approved/<name>.VK6.txt the configuration
//   approved
//                                                for an instrument of a plant's inventory
// The commit's subject says what happened in the recording program's language; its last
// paragraph holds the same as trailers a program reads ("Vk6-Event: saved", "Vk6-Path: files/..."),
// and the user's note, if any, is the paragraph before.
//
// Nothing here rewrites what is there: a commit is made on the branch HEAD names and the branch is
// moved to it only if it still points where the commit's parent was (programs recording at the
// same moment take turns on a lock of the repository, and one that moves the branch all the same
// makes this one start over on top of its commit). Objects are written whole before the branch
// moves, so a program killed anywhere leaves a valid repository.
//
// The repository tends itself as `git gc --auto` would: every few dozen recordings the loose
// objects are packed (with deltas, which keeps a thousand versions of a file small), loose objects
// that nothing reaches go once they are an hour old, and packs of about one size are merged four
// at a time, so that their number stays small (a few of each size, sizes growing fourfold). The
// tending runs on a thread of its own after a recording has returned, one program at a time: a
// recording never waits for a packing or a merge, its own or another program's, and a merge drops
// nothing, so programs recording meanwhile lose nothing. A program that ends packs what its
// recordings left loose first (a merge under way stops and is left for later); one killed in the
// middle of the tending leaves the repository whole.
//
// The history is a bare repository of its own: a repository with a work tree (somebody's clone)
// is refused, since a commit there would move the branch under the files checked out.

namespace vk6 {

enum class HistoryEvent {
    Saved,             // saved to a file
    Read,              // read from an instrument
    BackupBeforeWrite, // read from an instrument just before a write over it
    Written,           // written to an instrument
    Backup,            // read from an instrument only to keep it (vk6 backup)
    Approved,          // approved for an instrument of the plant (vk6 approve)
    Other,             // a commit some other program made
};

// The event's name in a commit's trailer ("saved", "read", ...) and back.
const char* HistoryEventKey(HistoryEvent event);
HistoryEvent HistoryEventFromKey(const std::string& key);
// What happened, as a list shows it: "Saved" / "保存", "Read from the instrument" / ...
std::string HistoryEventText(HistoryEvent event, Language lang);

// Where a configuration is kept in the repository (the project file's path there; its text form is
// the same path with ".txt" added).
// A file: "files" and its absolute, clean path ("files/home/ann/PLANT.VK6").
std::string FileHistoryPath(const std::string& path);
// An instrument: the device it was reached on (its /dev/serial/by-id link where there is one, which
// names the adapter whatever order it was plugged in) and its administration number, C01:
// "instruments/dev/serial/by-id/usb-...-port0/C01_3.VK6". `device` may also be a plain name such as
// "demo".
std::string InstrumentHistoryPath(const std::string& device, const ConfigImage& configuration);
// The folder of every configuration kept for the instrument on `device` ("instruments/demo/"), and
// the name of the one with the administration number `number` in it ("C01_3.VK6"), which ends the
// names of its backups too.
std::string InstrumentHistoryFolder(const std::string& device);
std::string InstrumentFileName(int32_t number);
// An instrument's path as a list names it: the device and the file, without the folder every
// instrument shares ("dev/pts/4/C01_3.VK6"); any other path as it is.
std::string InstrumentPathLabel(const std::string& path);
// The configuration approved for the instrument named `name` in a plant's inventory:
// "approved/TIC-101.VK6" (`git log approved/` is the trail of approvals).
std::string ApprovedHistoryPath(const std::string& name);
// The name of the instrument in that path, which its backups' file names carry too: the device as
// StableDevicePath gives it, without its leading "/", folders git cannot hold renamed ("demo",
// "dev/pts/4", "dev/serial/by-id/usb-...-port0").
std::string InstrumentDeviceName(const std::string& device);
// The configuration's administration number, C01, which names it in the history and its backups.
int32_t AdministrationNumber(const ConfigImage& configuration);
// The by-id link of a device, or the device itself where it has none.
std::string StableDevicePath(const std::string& device);

// One configuration to record.
struct HistoryEntry {
    HistoryEvent event = HistoryEvent::Saved;
    std::string path;  // FileHistoryPath or InstrumentHistoryPath
    std::string label; // the file's name or the device, for the commit's subject
    ProjectBytes bytes{};
    std::string text; // the same configuration's text form
    std::string note; // the user's note; may be empty
};

// One version of a configuration in the history, as listed.
struct HistoryVersion {
    std::string id; // the commit's full hexadecimal id
    QDateTime time; // when it was recorded, in the recorder's time zone
    HistoryEvent event = HistoryEvent::Other;
    std::string subject; // the commit's first line
    std::string note;
    std::string author;
    // Parameters and unit fields changed from the version before; -1 for the first version.
    int changes = -1;

    std::string shortId() const { return id.substr(0, 10); }
};

// How a recording or a look-up ended: done, or why not (in the display language, for the user).
struct HistoryStatus {
    bool ok = true;
    std::string reason;
    std::string commit; // the commit made, when one was
};

class ConfigurationHistory {
public:
    // <the user's data folder>/twpvk6/history
    static std::string DefaultFolder();
    // The folder in use: TWPVK6_HISTORY, else the setting HISTORY/FOLDER, else DefaultFolder();
    // empty when the history is turned off (TWPVK6_HISTORY=off, or the setting HISTORY/KEEP false).
    static std::string ChosenFolder();

    // The repository in `folder`; nothing is opened or created before the first use.
    explicit ConfigurationHistory(std::string folder);
    ~ConfigurationHistory();
    ConfigurationHistory(const ConfigurationHistory&) = delete;
    ConfigurationHistory& operator=(const ConfigurationHistory&) = delete;

    const std::string& folder() const { return m_folder; }
    // Another folder (the Options changed): the next use opens or creates the repository there.
    void setFolder(std::string folder);
    bool enabled() const { return !m_folder.empty(); }

    // Adds one commit holding the entry (creating the repository when there is none yet).
    HistoryStatus record(const HistoryEntry& entry);

    // The versions of the configuration kept under `path`, newest first, with their change counts.
    std::vector<HistoryVersion> versions(const std::string& path,
                                         const ComputationDefinitionTable& definitions,
                                         HistoryStatus* status = nullptr);
    // The project files kept under the folder `folder` ("instruments/dev/ttyUSB0/") in the newest
    // version, as paths.
    std::vector<std::string> kept(const std::string& folder);
    // The project file kept under `path` in version `revision` (a commit id, or any prefix of one
    // that names one commit, or what git accepts as a revision: "HEAD~2").
    std::optional<ProjectBytes> projectAt(const std::string& path, const std::string& revision,
                                          HistoryStatus* status = nullptr);
    // The project file that version `revision` recorded (each version records one), and in `path`
    // where it is kept.
    std::optional<ProjectBytes> recordedAt(const std::string& revision, std::string& path,
                                           HistoryStatus* status = nullptr);

    // Waits until the tending this object's recordings asked for is done (tests and measurements
    // wait for it; a recording never does).
    void waitForTending();

    // The reason the last failed recording gave, the first time only in this run: a history that
    // cannot be written is said once, not at every save.
    std::string warnOnce(const HistoryStatus& status);

private:
    struct Repo;
    struct Tending;
    bool open(bool create, HistoryStatus& status);

    std::string m_folder;
    std::unique_ptr<Repo> m_repo;
    std::unique_ptr<Tending> m_tending;
    bool m_warned = false;
    // One use at a time: sessions on several threads record into one history.
    std::mutex m_mutex;
};

} // namespace vk6
