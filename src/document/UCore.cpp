/*
 * TCore is the document: it holds the configuration image, the undo stack, the file it came from
 * with its lock and on-disk digest, an optional comparison, and the recordings in the version
 * history. Edits follow one pattern: copy the image, change it, derive and rewire when the unit
 * program changed, mark it modified, emit imageChanged, then record() pushes an ImageStep holding
 * the delta between before and after. Undo and redo replay that delta through restoreStep.
 * Opening, saving and becoming untitled move the path, digest, saved image and the stack's clean
 * point together, and savedConfiguration and changesSinceSaved depend on that.
 */
#include "document/UCore.h"

#include "datasheet/DataSheetExport.h"
#include "designsheet/DefinitionFile.h"
#include "designsheet/Routing.h"
#include "model/DateText.h"
#include "model/DisplayLanguage.h"
#include "model/Initialization.h"
#include "model/InputRange.h"
#include "model/Messages.h"
#include "model/NumberText.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "model/ParameterValues.h"
#include "model/ProjectFile.h"
#include "model/ProjectLock.h"
#include "units/ComputationBudget.h"
#include "units/ConfigurationText.h"
#include "units/UnitDerivation.h"
#include "units/UnitEditor.h"
#include "units/UnitProgramClear.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <set>
#include <utility>

namespace vk6 {

// One step of the history: what an operation did to the image. The file the document saves to is
// no part of a step: undo and redo change the configuration only, and the next Save writes the
// file last opened or saved whatever was undone since.
class ImageStep : public QUndoCommand {
public:
    // Keeps the change kind, category and cell of the edit, so that an undo or redo emits the same
    // imageChanged and stepRestored as the edit did.
    ImageStep(TCore& core, const std::string& text, ImageDelta delta, TCore::ImageChange what,
              int category, StepCell cell)
        : QUndoCommand(QString::fromStdString(text)), m_core(core), m_delta(std::move(delta)),
          m_what(what), m_category(category), m_cell(cell)
    {
    }
    // Reverting the delta takes the image back to its state before the step.
    void undo() override { m_core.restoreStep(m_delta, m_what, m_category, m_cell, false); }
    // QUndoStack::push calls redo() at once, but record() pushes only after the image has already
    // changed. The first call is therefore skipped, because reapplying the delta there would apply
    // the edit twice. Every later redo reapplies it.
    void redo() override
    {
        // Pushed when the operation has been done already.
        if (m_done) {
            m_done = false;
            return;
        }
        m_core.restoreStep(m_delta, m_what, m_category, m_cell, true);
    }

private:
    TCore& m_core;
    ImageDelta m_delta;
    TCore::ImageChange m_what;
    int m_category;
    StepCell m_cell;
    bool m_done = true;
};

namespace {

// The names of the steps that are not about one cell.
constexpr BiText kStepUnitEditor{"演算ユニットの編集", "Unit editor"};
constexpr BiText kStepTypeSetting{"形番設定", "Type setting"};
constexpr BiText kStepBypass{"バイパス数", "Bypass count"};
constexpr BiText kStepNew{"新規作成", "New"};
constexpr BiText kStepRead{"機器からの読み出し", "Read from the instrument"};
constexpr BiText kStepRestore{"バックアップから復元", "Restore backup"};
constexpr BiText kStepReplace{"構成の置き換え", "Replace the configuration"};
// Steps kept; older ones are dropped.
constexpr int kHistoryLimit = 2000;

// The name of a unit editor step: which units it changed ("Unit editor: Unit 3", "Unit editor:
// Units 3, 5, 7", "Unit editor: 12 units").
std::string UnitEditorStepText(const ConfigImage& before, const ConfigImage& after,
                               const ComputationDefinitionTable& definitions)
{
    // The set drops duplicates and sorts. For example, differences in units 7, 3, 3 and 5 give
    // "Unit editor: Units 3, 5, 7"; five changed units give "Unit editor: 5 units"; no differences
    // give the bare name.
    const Language lang = DisplayLanguage();
    std::set<int> units;
    for (const UnitDifference& d : CompareUnits(after, before, definitions, lang))
        units.insert(d.unit);
    std::string text = kStepUnitEditor.in(lang);
    if (units.empty())
        return text;
    // Up to four units are listed by number; more are given only as a count.
    constexpr std::size_t kListed = 4;
    const bool ja = lang == Language::Japanese;
    if (units.size() > kListed)
        return text + ": " + std::to_string(units.size()) + (ja ? " ユニット" : " units");
    // In Japanese the same word serves for one unit and for several.
    text +=
        units.size() == 1 ? (ja ? ": ユニット " : ": Unit ") : (ja ? ": ユニット " : ": Units ");
    bool first = true;
    for (int unit : units) {
        text += (first ? "" : ", ") + std::to_string(unit);
        first = false;
    }
    return text;
}

// The last part of a path, as titles show it.
std::string FileNameOf(const std::string& path)
{
    // Only '/' separates the parts; a path with no '/' is returned whole.
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// The constructor, readBeforeWrite and the untitled baseline of savedConfiguration all build their
// start from this one function, so they all start from the same configuration.
void MakeStartupImage(ConfigImage& image)
{
    image.clear();
    image.setBypassCount(kStartupBypassCount);
    ApplyStartupDefaults(image);
}

void DeriveAndWire(ConfigImage& image, const ComputationDefinitionTable& definitions,
                   bool afterEdit)
{
    // After an edit, derived results and layout data are reset before deriving again. A
    // configuration that has just been read or loaded is derived as it stands.
    if (afterEdit) {
        ResetDerived(image);
        ResetLayoutData(image);
    }
    // The unit program is derived before routing, and routing runs over all connections.
    DeriveUnitProgram(image, definitions);
    RouteAllConnections(image);
}

EditResult StoreValueAsUser(ConfigImage& image, const ComputationDefinitionTable& definitions,
                            int category, int instance, int item, std::string_view text, bool wire)
{
    // Unknown parameters are refused. So is a cell that is neither editable in place nor
    // menu-only, because `result` stays Rejected.
    const ParameterDef* def = Find(category, instance, item);
    if (!def)
        return EditResult::Rejected;
    EditResult result = EditResult::Rejected;
    if (EditableInPlace(image, *def)) {
        result = SetFromText(image, category, instance, item, text);
    } else if (IsMenuOnly(*def)) {
        // Only what the cell's menu offers, enabled, built from the image as it is now.
        const auto value = ParseInteger(text);
        // Checked against the 16-bit range before the cast, so 70000 is refused rather than
        // wrapped.
        if (!value || *value < INT16_MIN || *value > INT16_MAX)
            return EditResult::Rejected;
        // The menu is built from the image as it is now, so what is offered can depend on values
        // stored just before.
        const ValueMenu menu = BuildValueMenu(image, category, instance, item, DisplayLanguage(),
                                              DescribeUnitsForMenus(image, definitions));
        if (!FindMenuValue(menu, static_cast<int>(*value)))
            return EditResult::Rejected;
        // The parsed number is stored as its plain decimal text, not as the text that was given.
        result = SetFromText(image, category, instance, item, std::to_string(*value));
    }
    // Only a stored source changes the wiring. TCore passes `wire` false and derives in
    // afterValueStored instead.
    if (wire && result == EditResult::StoredSource)
        DeriveAndWire(image, definitions, true);
    return result;
}

TCore::TCore(QObject* parent) : QObject(parent), m_definitions(BuiltInDefinitions())
{
    Index(); // builds the catalogue lookup index
    MakeStartupImage(m_image);
    m_fileName = kUntitledText.in(DisplayLanguage());
    // Beyond the limit, QUndoStack drops the oldest steps.
    m_undoStack.setUndoLimit(kHistoryLimit);
    // After every step done, undone or redone: back at the step last saved (or at the start of
    // the history), nothing is unsaved; anywhere else the image differs from the file.
    connect(&m_undoStack, &QUndoStack::indexChanged, this,
            [this] { setModified(!m_undoStack.isClean()); });
    // A comparison follows every change; connected first, so it is up to date before any view
    // hears of the change.
    connect(this, &TCore::imageChanged, this, [this] {
        // Only an active comparison is recomputed; with none, changes cost nothing here.
        if (m_comparison)
            recompare();
    });
}

TCore::~TCore()
{
    // The history clears itself as it goes: nobody is told any more.
    disconnect(&m_undoStack, nullptr, this, nullptr);
    m_undoStack.clear();
}

void TCore::setModified(bool on)
{
    // The signal is emitted only on a real change.
    if (m_modified == on)
        return;
    m_modified = on;
    emit modifiedChanged(on);
}

void TCore::setFileName(const std::string& name)
{
    // A configuration in a file has the file's versions, no longer an instrument's.
    if (!m_filePath.empty())
        m_instrumentPath.clear();
    // The instrument path above is cleared whenever a file is current, even when the name shown
    // stays the same.
    if (m_fileName == name)
        return;
    m_fileName = name;
    emit fileNameChanged();
}

FileStatus TCore::open(const std::string& path)
{
    // A file that cannot be read leaves the image, and so the name, as they were.
    if (FileStatus loaded = LoadProject(m_image, path); !loaded)
        return loaded;
    // A lock that openToChange took is released on a plain open; openToChange sets its new lock
    // only after this returns.
    m_lock.reset(); // a change of another file is over
    // The digest of the bytes as this program would write them; currentFileOnDisk compares the
    // file against it.
    m_onDisk = DigestOf(ToProjectBytes(m_image));
    endComparison();
    m_filePath = path;
    m_savedPath = path;
    m_savedImage = m_image;
    setFileName(FileNameOf(path));
    // A new file starts a new history, whose start is the clean point, so nothing is unsaved.
    m_undoStack.clear();
    setModified(false);
    emit imageChanged(ImageChange::Everything, 0);
    return {};
}

FileStatus TCore::openToChange(const std::string& path)
{
    auto lock = std::make_unique<ProjectLock>(path);
    // Only InUse refuses; any other state of the lock goes on to open.
    if (lock->acquire(m_lockWaitMs) == ProjectLock::State::InUse)
        return FileFailure(FileProblem::InUse, path);
    if (FileStatus opened = open(path); !opened)
        return opened; // the lock goes with `lock`
    m_lock = std::move(lock);
    return {};
}

FileStatus TCore::saveFile(const std::string& path, SaveMode mode)
{
    std::unique_ptr<ProjectLock> lock;
    // The lock from openToChange is reused only for the identical path string; any other path
    // takes a lock of its own.
    if (m_lock && m_lock->path() == path) {
        lock = std::move(m_lock); // the change that openToChange() began ends with this save
    } else {
        lock = std::make_unique<ProjectLock>(path);
        if (lock->acquire(m_lockWaitMs) == ProjectLock::State::InUse)
            return FileFailure(FileProblem::InUse, path);
    }
    // Under the lock, no program of ours can change the file between this look and the write.
    if (mode == SaveMode::UnlessChangedOnDisk && isCurrentFile(path) &&
        currentFileOnDisk() == DiskState::Changed)
        return FileFailure(FileProblem::ChangedOnDisk, path);
    // On failure, a lock moved out of m_lock above is dropped on return, which ends the
    // openToChange hold as well.
    if (FileStatus saved = SaveProject(m_image, path); !saved)
        return saved;
    m_onDisk = DigestOf(ToProjectBytes(m_image));
    m_filePath = path;
    m_savedPath = path;
    m_savedImage = m_image;
    setFileName(FileNameOf(path));
    // This step becomes the clean point, so undoing past it makes the document modified again.
    m_undoStack.setClean();
    setModified(false);
    // std::exchange hands over the pending note and leaves it empty, so a note goes with one save
    // only.
    recordVersion(HistoryEvent::Saved, FileHistoryPath(path), FileNameOf(path), m_image,
                  std::exchange(m_nextNote, {}));
    return {};
}

std::string TCore::historyPathOfFile() const
{
    // Empty while the configuration is in no file.
    return m_filePath.empty() ? std::string() : FileHistoryPath(m_filePath);
}

HistoryStatus TCore::recordApproval(const std::string& name, const ConfigImage& configuration,
                                    std::string note)
{
    recordVersion(HistoryEvent::Approved, ApprovedHistoryPath(name), name, configuration,
                  std::move(note));
    return m_lastRecording;
}

std::string TCore::versionsPath() const
{
    // The file's history while a file is current, otherwise the path of the last instrument
    // recording, which may be empty.
    return m_filePath.empty() ? m_instrumentPath : FileHistoryPath(m_filePath);
}

void TCore::setVersionHistory(ConfigurationHistory* history)
{
    m_versionHistory = history;
    emit versionHistoryChanged();
}

HistoryStatus TCore::recordInstrument(HistoryEvent event, const ConfigImage& configuration,
                                      const std::string& device, std::string note)
{
    const std::string path = InstrumentHistoryPath(device, configuration);
    // While the configuration is in no file, the instrument's versions are its versions.
    if (m_filePath.empty())
        m_instrumentPath = path;
    recordVersion(event, path, StableDevicePath(device), configuration, std::move(note));
    return m_lastRecording;
}

void TCore::recordVersion(HistoryEvent event, std::string path, std::string label,
                          const ConfigImage& configuration, std::string note)
{
    // Reset first, so with no history, or a disabled one, m_lastRecording does not report an
    // earlier recording.
    m_lastRecording = {};
    if (!m_versionHistory || !m_versionHistory->enabled())
        return;
    HistoryEntry entry;
    entry.event = event;
    entry.path = std::move(path);
    entry.label = std::move(label);
    // As a project file holds it: what a read saves, or a backup, is byte for byte this version.
    ConfigImage asFile = configuration;
    // Only the copy's header is replaced; the caller's configuration is left as it was.
    asFile.header = ProjectHeader();
    entry.bytes = ToProjectBytes(asFile);
    // English, whoever records: the lines of two versions compare whatever language each
    // recorder used.
    entry.text = ConfigurationText(configuration, m_definitions, Language::English);
    entry.note = std::move(note);
    m_lastRecording = m_versionHistory->record(entry);
    if (m_lastRecording.ok)
        emit versionRecorded(QString::fromStdString(entry.path));
    // warnOnce gives a reason only when it returns a non-empty text, which the signal passes on.
    if (const std::string why = m_versionHistory->warnOnce(m_lastRecording); !why.empty())
        emit historyNotRecorded(QString::fromStdString(why));
}

DiskState TCore::currentFileOnDisk() const
{
    // Missing also covers a configuration that was never opened or saved here, since then there is
    // no digest.
    if (m_filePath.empty() || !m_onDisk)
        return DiskState::Missing;
    return CompareWithDisk(m_filePath, *m_onDisk);
}

bool TCore::isCurrentFile(const std::string& path) const
{
    if (m_filePath.empty())
        return false;
    const auto info = [](const std::string& p) {
        return QFileInfo(QFile::decodeName(QByteArray::fromStdString(p)));
    };
    // QFileInfo equality makes a relative and an absolute name of one file compare equal.
    return info(path) == info(m_filePath); // the same file, by whatever name
}

void TCore::newConfiguration(NewChoice choice)
{
    const ConfigImage before = m_image;
    switch (choice) {
    // DataSheet re-initialises the data sheet only, with no rewiring; the other two clear the unit
    // program and derive again.
    case NewChoice::DataSheet: InitializeDataSheet(m_image); break;
    case NewChoice::DesignSheet:
        ClearTrendUnitAssignments(m_image);
        ClearUnitProgram(m_image);
        DeriveAndWire(m_image, m_definitions, false);
        break;
    case NewChoice::Both:
        InitializeDataSheet(m_image);
        ClearUnitProgram(m_image);
        DeriveAndWire(m_image, m_definitions, false);
        break;
    }
    endComparison();
    // A new configuration leaves its file, so Save cannot overwrite the file it came from.
    becomeUntitled(before, kStepNew.in(DisplayLanguage()));
}

bool TCore::setFromText(int category, int instance, int item, std::string_view text)
{
    const ConfigImage before = m_image;
    // Takes the text as stored, without the menu check of setValueAsUser; chooseMenuValue checks
    // the menu first and then comes here.
    const EditResult result = SetFromText(m_image, category, instance, item, text);
    if (result == EditResult::Rejected)
        return false;
    afterValueStored(result, category);
    recordValue(before, result, category, instance, item);
    return true;
}

void TCore::recordValue(const ConfigImage& before, EditResult result, int category, int instance,
                        int item)
{
    // A stored source rewires the program, so the step is recorded as a UnitProgram change with
    // category 0. Any other value is a Values change in its own category. The cell goes with the
    // step for stepRestored.
    const bool wired = result == EditResult::StoredSource;
    record(before, CellStepText(category, instance, item),
           wired ? ImageChange::UnitProgram : ImageChange::Values, wired ? 0 : category,
           {category, instance, item});
}

std::string TCore::CellStepText(int category, int instance, int item)
{
    const ParameterDef* def = Find(category, instance, item);
    if (!def)
        return {};
    // Leading spaces of the code are dropped, and the column mark is added only when it is not
    // empty. An unknown parameter gives empty text.
    std::string text = def->code;
    while (!text.empty() && text.front() == ' ')
        text.erase(text.begin());
    const std::string mark = ColumnMark(category, instance);
    return text + (mark.empty() ? "" : " " + mark) + " " + def->name(DisplayLanguage());
}

void TCore::record(const ConfigImage& before, const std::string& text, ImageChange what,
                   int category, StepCell cell)
{
    ImageDelta delta = ImageDelta::Between(before, m_image);
    // An edit that left the image equal pushes no step.
    if (delta.empty())
        return;
    m_undoStack.push(new ImageStep(*this, text, std::move(delta), what, category, cell));
}

void TCore::restoreStep(const ImageDelta& delta, ImageChange what, int category, StepCell cell,
                        bool forward)
{
    // Forward reapplies the delta and backward reverts it; the same change kind is then emitted as
    // for the edit.
    if (forward)
        delta.reapply(m_image);
    else
        delta.revert(m_image);
    emit imageChanged(what, category);
    emit stepRestored(cell);
}

void TCore::afterValueStored(EditResult result, int category)
{
    // Derived before the signal, so no view sees a source changed but not yet wired.
    if (result == EditResult::StoredSource)
        DeriveAndWire(m_image, m_definitions, true);
    setModified(true);
    if (result == EditResult::StoredSource)
        emit imageChanged(ImageChange::UnitProgram, 0);
    else
        emit imageChanged(ImageChange::Values, category);
}

ValueMenu TCore::valueMenu(int category, int instance, int item) const
{
    return BuildValueMenu(m_image, category, instance, item, DisplayLanguage(), unitMenuInfos());
}

bool TCore::chooseMenuValue(int category, int instance, int item, int value)
{
    // Only a value in the current menu is taken.
    if (!FindMenuValue(valueMenu(category, instance, item), value))
        return false;
    return setFromText(category, instance, item, std::to_string(value));
}

bool TCore::setValueAsUser(int category, int instance, int item, std::string_view text)
{
    const ConfigImage before = m_image;
    const EditResult result =
        StoreValueAsUser(m_image, m_definitions, category, instance, item, text, false);
    if (result == EditResult::Rejected)
        return false;
    afterValueStored(result, category);
    recordValue(before, result, category, instance, item);
    return true;
}

bool TCore::applyUnitEditor(UnitEditorModel& editor, EditorPrompts& prompts)
{
    const ConfigImage before = m_image;
    // When the editor refuses, the image is neither derived nor recorded.
    if (!editor.apply(m_image, m_definitions, prompts))
        return false;
    DeriveAndWire(m_image, m_definitions, true);
    setModified(true);
    emit imageChanged(ImageChange::UnitProgram, 0);
    // The step's name comes from comparing the units before and after the derivation.
    record(before, UnitEditorStepText(before, m_image, m_definitions), ImageChange::UnitProgram, 0);
    return true;
}

void TCore::setModelCode(const TypeSelection& selection)
{
    const ConfigImage before = m_image;
    StoreTypeSetting(m_image, selection);
    setModified(true);
    emit imageChanged(ImageChange::ModelCode, 0);
    record(before, kStepTypeSetting.in(DisplayLanguage()), ImageChange::ModelCode, 0);
}

void TCore::rewireForBypass(int count)
{
    const ConfigImage before = m_image;
    RewireForBypass(m_image, count);
    setModified(true);
    emit imageChanged(ImageChange::Layout, 0);
    record(before, std::string(kStepBypass.in(DisplayLanguage())) + " " + std::to_string(count),
           ImageChange::Layout, 0);
}

void TCore::replaceImage(const ConfigImage& image)
{
    const ConfigImage before = m_image;
    // Replaces the image as an undoable step; the file, lock and comparison stay as they are.
    m_image = image;
    setModified(true);
    emit imageChanged(ImageChange::Everything, 0);
    record(before, kStepReplace.in(DisplayLanguage()), ImageChange::Everything, 0);
}

void TCore::takeReadConfiguration(ConfigImage asRead)
{
    const ConfigImage before = m_image;
    // The document keeps the derived read as the instrument's configuration and edits a copy of
    // it.
    m_instrument = takenIn(std::move(asRead));
    m_image = *m_instrument;
    becomeUntitled(before, kStepRead.in(DisplayLanguage()));
}

void TCore::becomeUntitled(const ConfigImage& before, const std::string& stepText)
{
    const bool unsavedBefore = m_modified;
    const bool leavesFile = !m_filePath.empty();
    m_filePath.clear();
    m_onDisk.reset();
    m_lock.reset();
    setFileName(kUntitledText.in(DisplayLanguage()));
    emit imageChanged(ImageChange::Everything, 0);
    record(before, stepText, ImageChange::Everything, 0);
    // In no file, the image is measured against the start-up configuration. Leaving a file, the
    // clean point moves here if the image holds that configuration and nothing was unsaved, and
    // is lost otherwise: a step where the file left was saved is no longer what a Save writes.
    // From no file to no file, the clean point stays where it was.
    if (leavesFile) {
        // For example, a file is opened, left unedited, and then the instrument is read.
        // unsavedBefore is false and the file is left, and changesSinceSaved now measures against
        // the start-up configuration. The step just pushed becomes clean only if the instrument
        // held exactly that configuration; otherwise no step is clean and the document stays
        // modified.
        if (!unsavedBefore && changesSinceSaved() == 0)
            m_undoStack.setClean();
        else
            m_undoStack.resetClean();
    }
    setModified(!m_undoStack.isClean());
}

void TCore::compareWith(const ConfigImage& other, std::string label)
{
    m_comparison = std::make_unique<Comparison>();
    m_comparison->other = other;
    m_comparison->label = std::move(label);
    // Computed at once, so the differences are ready before anyone hears of comparisonChanged.
    recompare();
}

FileStatus TCore::restoreBackup(const std::string& path)
{
    // The backup is loaded into its own image, so a file that cannot be read leaves the document
    // untouched.
    ConfigImage backup;
    if (FileStatus loaded = LoadProject(backup, path); !loaded)
        return loaded;
    // Restored as untitled, so a Save cannot write it over the file that was open.
    openAsUntitled(backup, kStepRestore.in(DisplayLanguage()));
    return {};
}

void TCore::openAsUntitled(const ConfigImage& configuration, const std::string& stepName)
{
    const ConfigImage before = m_image;
    m_image = configuration;
    endComparison();
    becomeUntitled(before, stepName);
}

void TCore::restoreVersion(const ConfigImage& version, const std::string& stepName)
{
    const ConfigImage before = m_image;
    // An undoable replacement; unlike a restored backup, it keeps the file, the lock and the
    // comparison.
    m_image = version;
    setModified(true);
    emit imageChanged(ImageChange::Everything, 0);
    record(before, stepName, ImageChange::Everything, 0);
}

ConfigImage TCore::takenIn(ConfigImage asRead) const
{
    // The copy taken by value is derived; the caller's configuration stays as it was read.
    DeriveAndWire(asRead, m_definitions, false);
    return asRead;
}

void TCore::compareWithInstrument(ConfigImage asRead, std::string label)
{
    m_instrument = takenIn(std::move(asRead));
    compareWith(*m_instrument, std::move(label));
}

const ConfigImage& TCore::savedConfiguration() const
{
    // Built once, on the first call.
    static const ConfigImage startup = [] {
        ConfigImage image;
        MakeStartupImage(image);
        return image;
    }();
    // The image last opened or saved is used only while that same file is current; after
    // becomeUntitled, the measure is the start-up configuration.
    return !m_filePath.empty() && m_filePath == m_savedPath ? m_savedImage : startup;
}

int TCore::changesSinceSaved() const
{
    const ConfigurationDiff diff =
        CompareConfigurations(m_image, savedConfiguration(), m_definitions, DisplayLanguage());
    // Counts parameter differences and unit differences together.
    return static_cast<int>(diff.parameters.size() + diff.units.size());
}

void TCore::compareWithSaved()
{
    // Labelled with the document's file name, which is the untitled text when there is no file.
    compareWith(savedConfiguration(), m_fileName);
}

void TCore::endComparison()
{
    // Emits only when a comparison was active.
    if (!m_comparison)
        return;
    m_comparison.reset();
    emit comparisonChanged();
}

void TCore::recompare()
{
    // Assumes an active comparison; the callers either check for one or have just made it.
    m_comparison->diff =
        CompareConfigurations(m_image, m_comparison->other, m_definitions, DisplayLanguage());
    emit comparisonChanged();
}

bool TCore::takeOtherValue(int category, int instance, int item)
{
    const ParameterDef* def = Find(category, instance, item);
    if (!m_comparison || !def)
        return false;
    // Only a cell that the current comparison lists as different is taken. Afterwards imageChanged
    // triggers recompare, which drops the cell from the differences.
    if (!FindDifference(m_comparison->diff.parameters, category, instance, item))
        return false;
    const ConfigImage before = m_image;
    const EditResult result = TakeStoredValue(m_image, m_comparison->other, *def);
    afterValueStored(result, category);
    recordValue(before, result, category, instance, item);
    return true;
}

UnitMenuInfos TCore::unitMenuInfos() const
{
    return DescribeUnitsForMenus(m_image, m_definitions);
}

int32_t TCore::remainingTime() const
{
    return ComputeRemainingTime(m_image, m_definitions);
}

FileStatus TCore::exportCsv(const std::string& path) const
{
    // Dated today, in the display language.
    return ExportCsv(m_image, DisplayLanguage(), path, TodayText(DisplayLanguage()));
}

FileStatus TCore::exportHtml(const std::string& path) const
{
    return ExportHtml(m_image, DisplayLanguage(), path, TodayText(DisplayLanguage()));
}

std::vector<FileStatus> TCore::loadDefinitionFile()
{
    InstalledDefinitions installed = LoadInstalledDefinitions();
    // On failure the current table is kept and the reasons are returned; an empty vector means the
    // installed table replaced it.
    if (!installed.table)
        return installed.failures;
    m_definitions = *installed.table;
    return {};
}

} // namespace vk6
