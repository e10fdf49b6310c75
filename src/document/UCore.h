#pragma once

#include "history/ConfigurationHistory.h"
#include "model/ConfigImage.h"
#include "model/FileStatus.h"
#include "model/ImageDelta.h"
#include "model/ParameterValues.h"
#include "model/ProjectFile.h"
#include "model/ProjectLock.h"
#include "model/TypeSetting.h"
#include "model/ValueMenu.h"
#include "units/ComputationDefinition.h"
#include "units/UnitDiff.h"

#include <QObject>
#include <QUndoStack>

#include <memory>
#include <optional>

#include <string>
#include <string_view>
#include <vector>

// The document of the program: the one owner of the configuration image, its file name, the
// modified flag and the loaded computation definitions. Every change of the image goes through one
// of the named operations below, which runs its own follow-ups (derivation of the unit program,
// design-sheet wiring, input range, file name) and then announces what changed. A configuration
// that comes in from the instrument comes as it was read, and is derived and wired here. Views
// read the image as const and subscribe to the signals. The way to the instrument is not the
// document's: it is the InstrumentLink's (comm/InstrumentLink.h).

namespace vk6 {

class EditorPrompts;
class UnitEditorModel;

// The cell a step of the history changed, for the windows to show after an undo or redo.
struct StepCell {
    int category = 0; // 0: the step is not about one cell
    int instance = 0;
    int item = 0;
};

class TCore : public QObject {
    Q_OBJECT
public:
    // What an operation changed in the image.
    enum class ImageChange {
        Values,      // parameter values of one category (the signal's `category`)
        UnitProgram, // the unit records and everything derived from them, wiring included
        Layout,      // the design sheet's wiring alone (a new bypass count)
        ModelCode,   // the type setting words
        Everything,  // a new image: Open, New, a configuration read from the instrument
    };
    Q_ENUM(ImageChange)

    // The New command: 1 data sheet, 2 design sheet, 3 both.
    enum class NewChoice { DataSheet = 1, DesignSheet = 2, Both = 3 };

    // The operations on project files say why they failed (FileStatus): besides the reasons of
    // the file system and the file's size, InUse when another program kept the file's lock for
    // the whole wait, and ChangedOnDisk when a save was not made because the file no longer holds
    // what was opened or saved here.
    enum class SaveMode {
        Overwrite,
        // The current file is saved over only if it still holds what it held when this core
        // opened or saved it (or if it is gone); another file is always written.
        UnlessChangedOnDisk,
    };

    // The catalogue index built, the modified flag clear, every
    // parameter at its default with input 1's range derived, the design sheet's bypass count at
    // its start-up value, and the file name "Untitled"/"無題".
    explicit TCore(QObject* parent = nullptr);
    ~TCore() override;

    const ConfigImage& image() const { return m_image; }
    // The current file name (without folder) that titles show.
    const std::string& currentFileName() const { return m_fileName; }
    // The whole path of the file the image was last opened from or saved to; empty after New and
    // before any Open or Save.
    const std::string& currentFilePath() const { return m_filePath; }
    bool modified() const { return m_modified; }
    void setModified(bool on);

    // ---- Operations on the image -----------------------------------------------------------

    // Open of a project file: on success the image is the file's, the file name becomes the
    // path's last part and the modified flag clears; on failure the image, the name and the flag
    // stay. Reading takes no lock: a save replaces a file whole, so a reader sees either version.
    FileStatus open(const std::string& path);
    // Open for a change that will be saved over the same file. The file's lock (ProjectLock) is
    // taken first, waiting a few seconds for another program to finish, and kept until this core
    // saves that file, opens another one or goes away, so that no other program writes the file
    // in between. Where no lock file can be made, the file is opened all the same (a save there
    // fails anyway). A failure changes nothing.
    FileStatus openToChange(const std::string& path);
    // How long openToChange() and saveFile() wait for another program's lock (ms); a window's few
    // seconds unless told.
    void setLockWait(int ms) { m_lockWaitMs = ms; }
    // Save under the file's lock (the one openToChange() took, or taken now with the same wait):
    // on success the file name follows the path and the modified flag clears; otherwise nothing
    // changes and the file is as it was.
    FileStatus saveFile(const std::string& path, SaveMode mode = SaveMode::Overwrite);
    bool save(const std::string& path) { return saveFile(path).ok(); }
    // The current file on disk against what this core last read from it or wrote to it; Missing
    // also when the image is in no file.
    DiskState currentFileOnDisk() const;
    // The New command. The file name becomes "Untitled"/"無題"; the modified flag stays set when it
    // was set, and shows whether the result differs from where the history is clean (undoStack()).
    void newConfiguration(NewChoice choice);

    // A committed grid edit: SetFromText on the image; an accepted edit sets the modified flag and
    // runs the parameter's follow-up (an AO/DO source wires the unit program again). Returns
    // whether the value was accepted.
    bool setFromText(int category, int instance, int item, std::string_view text);
    // A click on a value-menu entry of a cell: the menu is built anew from the current image and
    // only one of its enabled entries is accepted.
    bool chooseMenuValue(int category, int instance, int item, int value);
    // An edit as a user can make it: typed into the cell when the cell may be edited in place,
    // otherwise (trend assignments, AO/DO sources) only a value the cell's menu offers enabled.
    bool setValueAsUser(int category, int instance, int item, std::string_view text);

    // OK/Apply of the unit editor: its working copy goes into the image, then the unit program is
    // derived and wired again. False (nothing changed) when the editor refuses.
    bool applyUnitEditor(UnitEditorModel& editor, EditorPrompts& prompts);
    // The type setting: the chosen variant into Id-01/Id-02. Sets the modified flag.
    void setModelCode(const TypeSelection& selection);
    // A new bypass count (0..5) for the design sheet: the wiring is done again from scratch. Sets
    // the modified flag.
    void rewireForBypass(int count);
    // A whole configuration from elsewhere (read from the instrument), taken as it is. The file
    // name stays; the modified flag is set (the configuration is not in any file yet).
    void replaceImage(const ConfigImage& image);
    // A configuration read from the instrument, as it was read (validated, not yet derived): its
    // unit program is derived and wired, it is remembered as the instrument's configuration, and it
    // replaces the image. It is in no file yet, so the name becomes "Untitled" (a Save asks where
    // to put it) and the modified flag is set.
    void takeReadConfiguration(ConfigImage asRead);
    // A backup of an instrument (or any project file) opened to be written back: it replaces the
    // image as one step of the history, in no file yet ("Untitled", modified), the file it came
    // from left alone. A file that cannot be read changes nothing.
    FileStatus restoreBackup(const std::string& path);
    // A configuration kept elsewhere (a version from the history) opened the same way: it replaces
    // the image as one step named `stepName`, in no file yet ("Untitled", modified).
    void openAsUntitled(const ConfigImage& configuration, const std::string& stepName);
    // A version from the history taken into the current configuration as one step named
    // `stepName`, which Undo takes back. The file name stays; the modified flag is set.
    void restoreVersion(const ConfigImage& version, const std::string& stepName);
    // A configuration as read from the instrument, made whole as the document takes it in: its
    // unit program derived and wired (what a backup of the instrument keeps).
    ConfigImage takenIn(ConfigImage asRead) const;

    // ---- Comparison with another configuration ---------------------------------------------

    struct Comparison {
        ConfigImage other;      // what the image is compared with
        std::string label;      // its name for titles and lists: a file name, "instrument", ...
        ConfigurationDiff diff; // the image against `other`, always up to date
    };
    // Starts (or replaces) a comparison of the image with `other`. It is worked out again after
    // every change of the image, and ends with endComparison(), Open and New.
    void compareWith(const ConfigImage& other, std::string label);
    // A configuration read from the instrument for a comparison, as it was read: derived and wired,
    // remembered as the instrument's configuration, and compared with as `label`.
    void compareWithInstrument(ConfigImage asRead, std::string label);
    // The configuration as it is in the current file (as last opened or saved here), or the
    // start-up configuration while the image is in no file.
    const ConfigImage& savedConfiguration() const;
    // How many parameters and unit fields the image has changed against savedConfiguration().
    int changesSinceSaved() const;
    // A comparison with savedConfiguration(), labelled with the file's name.
    void compareWithSaved();
    void endComparison();
    // The comparison shown now, or nullptr.
    const Comparison* comparison() const { return m_comparison.get(); }
    // The value a cell has in the configuration compared with, taken into the image as an edit
    // (with its follow-ups). False when nothing is compared or the cell does not differ.
    bool takeOtherValue(int category, int instance, int item);

    // The instrument's configuration as last read from it or written to it in this run, if any:
    // what a write would change is the image against it.
    const std::optional<ConfigImage>& instrumentConfiguration() const { return m_instrument; }
    // After a write: what the instrument holds now.
    void rememberInstrumentConfiguration(const ConfigImage& image) { m_instrument = image; }

    // ---- Undo stack --------------------------------------------------------------------------

    // Every operation above that changed the image is one step of the undo stack, named in the
    // display language ("P01 PROPORTIONAL BAND", "New", ...). Undoing or redoing a step restores
    // the image byte for byte as it was before or after it (follow-ups included) and announces the
    // change as the step did; the file a Save writes is no part of it (Save, Save as, Open and the
    // operations that leave the image in no file change it; undo and redo never do). Open starts
    // a new history; a Save marks the step it saved as the clean one: back there, the modified
    // flag clears. Leaving the file for none ("Untitled") moves the clean point to the start-up
    // configuration, if the image holds it and nothing was unsaved, or else nowhere; from no file
    // to no file it stays.
    // Windows make their undo/redo actions and undo history lists from it. (The versions kept of
    // configurations are the other history: versionHistory().)
    QUndoStack& undoStack() { return m_undoStack; }

    // ---- Views of the image ----------------------------------------------------------------

    // The value menu of a cell for the current image.
    ValueMenu valueMenu(int category, int instance, int item) const;
    // What the value menus know of the units of the unit program.
    UnitMenuInfos unitMenuInfos() const;
    // Remaining computation time of the current configuration.
    int32_t remainingTime() const;
    // Exports of the data sheet in the display language, dated today.
    FileStatus exportCsv(const std::string& path) const;
    FileStatus exportHtml(const std::string& path) const;

    // ---- Definitions -----------------------------------------------------------------------

    // The computation definitions every unit rule reads: the built-in table until
    // loadDefinitionFile() has read the installed file.
    const ComputationDefinitionTable& definitions() const { return m_definitions; }
    // Loads the computation definition file from beside the executable or the share folder.
    // Returns why each place looked in could not be opened when none could (the program cannot go
    // on); nothing when the file was loaded.
    std::vector<FileStatus> loadDefinitionFile();

    // The history of configurations the document records in (history/ConfigurationHistory.h):
    // every successful save, and what recordInstrument() is given. None until one is set (the
    // tests, a history turned off); the owner keeps it alive while it is set.
    // Setting it (or none, or the same after its folder changed) is announced.
    void setVersionHistory(ConfigurationHistory* history);
    ConfigurationHistory* versionHistory() const { return m_versionHistory; }
    // A note for the version the next successful save records ("Save with note...").
    void setNoteForNextSave(std::string note) { m_nextNote = std::move(note); }
    // While the configuration is in no file: the path in the history of the instrument it was
    // last read from, backed up from or written to (by an InstrumentSession); empty once it is
    // opened from or saved to a file, and before.
    const std::string& instrumentHistoryPath() const { return m_instrumentPath; }
    // How the last recording ended (ok when none was tried).
    const HistoryStatus& lastRecording() const { return m_lastRecording; }
    // Records `configuration` in the history as the one approved for the instrument named `name`
    // in a plant's inventory (ApprovedHistoryPath), with `note` (why). The caller reports how it
    // ended: an approval is the whole of its command's work.
    HistoryStatus recordApproval(const std::string& name, const ConfigImage& configuration,
                                 std::string note);
    // The path the current file's versions are kept under in the history (empty when untitled).
    std::string historyPathOfFile() const;
    // The path whose versions are this configuration's: the file's, or while in no file the
    // instrument's (instrumentHistoryPath()); empty when there is neither.
    std::string versionsPath() const;

signals:
    // The document was given another history (or none), or its folder changed.
    void versionHistoryChanged();
    // A version was recorded in the history under `path` (history/ConfigurationHistory.h).
    void versionRecorded(const QString& path);
    // The history could not be recorded: the reason, given the first time only in a run.
    void historyNotRecorded(const QString& reason);
    // `category` is the category of ImageChange::Values, 0 otherwise.
    void imageChanged(vk6::TCore::ImageChange what, int category);
    void fileNameChanged();
    void modifiedChanged(bool modified);
    // A comparison started, ended, or its differences changed with the image.
    void comparisonChanged();
    // A step of the history was undone or redone; `cell` names the cell it changed, if any.
    void stepRestored(vk6::StepCell cell);

private:
    // Records `configuration` (as the document takes it in) in the history as read from, backed
    // up from or written to the instrument on `device`, with `note`. Never fails the caller: a
    // version that cannot be recorded is said by historyNotRecorded(), once a run. Only an
    // InstrumentSession records what the instrument holds, by its rules.
    friend class InstrumentSession;
    HistoryStatus recordInstrument(HistoryEvent event, const ConfigImage& configuration,
                                   const std::string& device, std::string note);

    void setFileName(const std::string& name);
    // Whether `path` names the file the image was opened from or saved to.
    bool isCurrentFile(const std::string& path) const;

    void recompare();
    // A new image in no file yet: named "Untitled", announced as a whole and kept as one step
    // named `stepText`; the clean point follows as undoStack() says.
    void becomeUntitled(const ConfigImage& before, const std::string& stepText);
    // The follow-ups of a stored value: the unit program wired again for an AO/DO source, the
    // modified flag, the change announced.
    void afterValueStored(EditResult result, int category);

    // Keeps what an operation did since `before` as one step of the history (nothing when the
    // image and its file stayed as they were).
    void record(const ConfigImage& before, const std::string& text, ImageChange what, int category,
                StepCell cell = {});
    // The text of a step that changed one cell: its code, column and name.
    static std::string CellStepText(int category, int instance, int item);
    void recordValue(const ConfigImage& before, EditResult result, int category, int instance,
                     int item);
    friend class ImageStep;
    void restoreStep(const ImageDelta& delta, ImageChange what, int category, StepCell cell,
                     bool forward);

    QUndoStack m_undoStack;
    std::unique_ptr<Comparison> m_comparison;
    std::unique_ptr<ProjectLock> m_lock; // held from openToChange() to the save that ends it
    int m_lockWaitMs = kProjectLockWaitMs;
    std::optional<ProjectDigest> m_onDisk; // what the current file held when read or written here
    std::optional<ConfigImage> m_instrument;
    ConfigurationHistory* m_versionHistory = nullptr;
    std::string m_nextNote;
    std::string m_instrumentPath;
    HistoryStatus m_lastRecording;
    void recordVersion(HistoryEvent event, std::string path, std::string label,
                       const ConfigImage& configuration, std::string note);
    // The file last opened or saved here and what it held then.
    std::string m_savedPath;
    ConfigImage m_savedImage;
    ConfigImage m_image;
    ComputationDefinitionTable m_definitions;
    std::string m_fileName;
    std::string m_filePath;
    bool m_modified = false;
};

// The start-up configuration: all blocks zero, every parameter at its default, input 1's range
// derived, the bypass count at 5.
void MakeStartupImage(ConfigImage& image);

// An edit as a user can make it, on any image: typed into the cell when the cell may be edited in
// place, otherwise (trend assignments, AO/DO sources) only a value the cell's menu offers enabled.
// Rejected when refused (nothing stored). An AO/DO source needs the unit program wired again: done
// here when `wire`, else left to the caller (TCore's follow-ups, or once after many edits).
EditResult StoreValueAsUser(ConfigImage& image, const ComputationDefinitionTable& definitions,
                            int category, int instance, int item, std::string_view text, bool wire);

// Derives the unit program of `image` from its unit records and wires the design sheet; after an
// edit of the records (`afterEdit`) the derived data and the wiring are reset first.
void DeriveAndWire(ConfigImage& image, const ComputationDefinitionTable& definitions,
                   bool afterEdit);

} // namespace vk6
