#include "document/UCore.h"

#include "datasheet/DataSheetExport.h"
#include "designsheet/DefinitionFile.h"
#include "designsheet/Routing.h"
#include "model/DateText.h"
#include "model/DisplayLanguage.h"
#include "model/Initialization.h"
#include "model/Messages.h"
#include "model/NumberText.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "model/ParameterValues.h"
#include "model/ProjectFile.h"
#include "model/ProjectLock.h"
#include "units/ComputationBudget.h"
#include "units/UnitDerivation.h"
#include "units/UnitEditor.h"
#include "units/UnitProgramClear.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

namespace vk6 {

namespace {

// The last part of a path, as titles show it.
std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void MakeStartupImage(ConfigImage& image)
{
    image.clear();
    image.setBypassCount(kStartupBypassCount);
    ApplyStartupDefaults(image);
}

void DeriveAndWire(ConfigImage& image, const ComputationDefinitionTable& definitions,
                   bool afterEdit)
{
    if (afterEdit) {
        ResetDerived(image);
        ResetLayoutData(image);
    }
    DeriveUnitProgram(image, definitions);
    RouteAllConnections(image);
}

TCore::TCore(QObject* parent) : QObject(parent), m_definitions(BuiltInDefinitions())
{
    Index(); // builds the catalogue lookup index
    MakeStartupImage(m_image);
    m_fileName = kUntitledText.in(DisplayLanguage());
    // A comparison follows every change; connected first, so it is up to date before any view
    // hears of the change.
    connect(this, &TCore::imageChanged, this, [this] {
        if (m_comparison)
            recompare();
    });
}

TCore::~TCore() = default;

void TCore::setModified(bool on)
{
    if (m_modified == on)
        return;
    m_modified = on;
    emit modifiedChanged(on);
}

void TCore::setFileName(const std::string& name)
{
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
    m_lock.reset(); // a change of another file is over
    m_onDisk = DigestOf(ToProjectBytes(m_image));
    endComparison();
    m_filePath = path;
    setFileName(FileNameOf(path));
    setModified(false);
    emit imageChanged(ImageChange::Everything, 0);
    return {};
}

FileStatus TCore::openToChange(const std::string& path)
{
    auto lock = std::make_unique<ProjectLock>(path);
    if (lock->acquire() == ProjectLock::State::InUse)
        return FileFailure(FileProblem::InUse, path);
    if (FileStatus opened = open(path); !opened)
        return opened; // the lock goes with `lock`
    m_lock = std::move(lock);
    return {};
}

FileStatus TCore::saveFile(const std::string& path, SaveMode mode)
{
    std::unique_ptr<ProjectLock> lock;
    if (m_lock && m_lock->path() == path) {
        lock = std::move(m_lock); // the change that openToChange() began ends with this save
    } else {
        lock = std::make_unique<ProjectLock>(path);
        if (lock->acquire() == ProjectLock::State::InUse)
            return FileFailure(FileProblem::InUse, path);
    }
    // Under the lock, no program of ours can change the file between this look and the write.
    if (mode == SaveMode::UnlessChangedOnDisk && isCurrentFile(path) &&
        currentFileOnDisk() == DiskState::Changed)
        return FileFailure(FileProblem::ChangedOnDisk, path);
    if (FileStatus saved = SaveProject(m_image, path); !saved)
        return saved;
    m_onDisk = DigestOf(ToProjectBytes(m_image));
    m_filePath = path;
    setFileName(FileNameOf(path));
    setModified(false);
    return {};
}

DiskState TCore::currentFileOnDisk() const
{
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
    return info(path) == info(m_filePath); // the same file, by whatever name
}

void TCore::newConfiguration(NewChoice choice)
{
    switch (choice) {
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
    becomeUntitled();
}

bool TCore::setFromText(int category, int instance, int item, std::string_view text)
{
    const EditResult result = SetFromText(m_image, category, instance, item, text);
    if (result == EditResult::Rejected)
        return false;
    afterValueStored(result, category);
    return true;
}

void TCore::afterValueStored(EditResult result, int category)
{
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
    if (!FindMenuValue(valueMenu(category, instance, item), value))
        return false;
    return setFromText(category, instance, item, std::to_string(value));
}

bool TCore::setValueAsUser(int category, int instance, int item, std::string_view text)
{
    const ParameterDef* def = Find(category, instance, item);
    if (!def)
        return false;
    if (EditableInPlace(m_image, *def))
        return setFromText(category, instance, item, text);
    if (!IsMenuOnly(*def))
        return false;
    const auto value = ParseInteger(text);
    if (!value || *value < INT16_MIN || *value > INT16_MAX)
        return false;
    return chooseMenuValue(category, instance, item, static_cast<int>(*value));
}

bool TCore::applyUnitEditor(UnitEditorModel& editor, EditorPrompts& prompts)
{
    if (!editor.apply(m_image, m_definitions, prompts))
        return false;
    DeriveAndWire(m_image, m_definitions, true);
    setModified(true);
    emit imageChanged(ImageChange::UnitProgram, 0);
    return true;
}

void TCore::setModelCode(const TypeSelection& selection)
{
    StoreTypeSetting(m_image, selection);
    setModified(true);
    emit imageChanged(ImageChange::ModelCode, 0);
}

void TCore::rewireForBypass(int count)
{
    RewireForBypass(m_image, count);
    setModified(true);
    emit imageChanged(ImageChange::Layout, 0);
}

void TCore::replaceImage(const ConfigImage& image)
{
    m_image = image;
    setModified(true);
    emit imageChanged(ImageChange::Everything, 0);
}

void TCore::takeReadConfiguration(ConfigImage asRead)
{
    DeriveAndWire(asRead, m_definitions, false);
    m_instrument = asRead;
    m_image = std::move(asRead);
    becomeUntitled();
}

void TCore::becomeUntitled()
{
    m_filePath.clear();
    m_onDisk.reset();
    m_lock.reset();
    setFileName(kUntitledText.in(DisplayLanguage()));
    setModified(true);
    emit imageChanged(ImageChange::Everything, 0);
}

void TCore::compareWith(const ConfigImage& other, std::string label)
{
    m_comparison = std::make_unique<Comparison>();
    m_comparison->other = other;
    m_comparison->label = std::move(label);
    recompare();
}

void TCore::compareWithInstrument(ConfigImage asRead, std::string label)
{
    DeriveAndWire(asRead, m_definitions, false);
    m_instrument = asRead;
    compareWith(asRead, std::move(label));
}

void TCore::endComparison()
{
    if (!m_comparison)
        return;
    m_comparison.reset();
    emit comparisonChanged();
}

void TCore::recompare()
{
    m_comparison->diff =
        CompareConfigurations(m_image, m_comparison->other, m_definitions, DisplayLanguage());
    emit comparisonChanged();
}

bool TCore::takeOtherValue(int category, int instance, int item)
{
    const ParameterDef* def = Find(category, instance, item);
    if (!m_comparison || !def)
        return false;
    if (!FindDifference(m_comparison->diff.parameters, category, instance, item))
        return false;
    afterValueStored(TakeStoredValue(m_image, m_comparison->other, *def), category);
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
    return ExportCsv(m_image, DisplayLanguage(), path, TodayText(DisplayLanguage()));
}

FileStatus TCore::exportHtml(const std::string& path) const
{
    return ExportHtml(m_image, DisplayLanguage(), path, TodayText(DisplayLanguage()));
}

std::vector<FileStatus> TCore::loadDefinitionFile()
{
    InstalledDefinitions installed = LoadInstalledDefinitions();
    if (!installed.table)
        return installed.failures;
    m_definitions = *installed.table;
    return {};
}

} // namespace vk6
