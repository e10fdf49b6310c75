#include "app/Application.h"

#include "app/Unitmenu.h"
#include "comm/CommSetup.h"
#include "comm/ui/Unitcommprogress.h"
#include "comm/ui/Unitcommsetup.h"
#include "datasheet/ui/Unitdatasheet.h"
#include "datasheet/ui/Unitgraph.h"
#include "designsheet/ui/Unitdesignsheet.h"
#include "document/ui/DocumentCommands.h"
#include "document/ui/DocumentWindows.h"
#include "model/DisplayLanguage.h"
#include "model/ParameterCatalogue.h"
#include "trend/ui/Unittrend.h"
#include "uikit/UiText.h"
#include "uikit/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace vk6 {
namespace {

constexpr BiText kHistoryCaption{"履歴", "History"};

// A window that has been made and is shown.
bool Shown(const QWidget* window)
{
    return window && window->isVisible();
}

} // namespace

TApplication::TApplication()
{
    // Every window and dialog opens within its screen, also at a large scale on a small one.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        FitWindowsOnOpening(application);
    m_menu = std::make_unique<TFormMenu>(); // the language is decided before this (main)
    m_definitionFailures = m_core.loadDefinitionFile();
    if (!definitionsLoaded())
        return;
    // The stored port is the link's port from the start, before any window is made.
    m_link.setPortNumber(StoredPort());
    applyHistorySetting();
    connect(&DocumentWindows::Of(m_core), &DocumentWindows::historyFolderEdited, this,
            &TApplication::applyHistorySetting);
    // A history that cannot be written never stops a save, read or write: it is said once, in a
    // message that waits for nobody.
    connect(&m_core, &TCore::historyNotRecorded, this, [this](const QString& reason) {
        QWidget* front = QApplication::activeWindow() ? QApplication::activeWindow() : m_menu.get();
        auto* box = new QMessageBox(QMessageBox::Warning, Tr(kHistoryCaption), reason,
                                    QMessageBox::Ok, front);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
    });
    // The program ends through the main window: unsaved changes are asked for there too.
    m_menuCommands = new DocumentCommands(m_core, m_menu.get());
    m_menu->setClosingCheck([this] { return m_menuCommands->keepOrSaveChanges(); });
    DocumentWindows::Of(m_core).setMainWindow(m_menu.get());
    m_handedRetry = new QTimer(this);
    m_handedRetry->setInterval(200);
    connect(m_handedRetry, &QTimer::timeout, this, &TApplication::openHandedFiles);
    wire();
}

TApplication::~TApplication() = default;

void TApplication::applyHistorySetting()
{
    m_versionHistory.setFolder(ConfigurationHistory::ChosenFolder());
    m_core.setVersionHistory(m_versionHistory.enabled() ? &m_versionHistory : nullptr);
}

TFormAbout* TApplication::about()
{
    if (!m_about && definitionsLoaded())
        m_about = std::make_unique<TFormAbout>(m_menu.get());
    return m_about.get();
}

TFormDataSheet* TApplication::dataSheet()
{
    if (!m_dataSheet && definitionsLoaded()) {
        m_dataSheet = std::make_unique<TFormDataSheet>(m_core);
        m_dataSheet->showPortOf(m_link);
        wireDataSheet();
    }
    return m_dataSheet.get();
}

TFormDesignSheet* TApplication::designSheet()
{
    if (!m_designSheet && definitionsLoaded()) {
        m_designSheet = std::make_unique<TFormDesignSheet>(m_core);
        wireDesignSheet();
    }
    return m_designSheet.get();
}

TFormGraph* TApplication::graph()
{
    if (!m_graph && definitionsLoaded())
        m_graph = std::make_unique<TFormGraph>(m_core);
    return m_graph.get();
}

TFormCommSetup* TApplication::commSetup()
{
    if (!m_commSetup && definitionsLoaded())
        m_commSetup = std::make_unique<TFormCommSetup>(m_link, m_menu.get());
    return m_commSetup.get();
}

TFormCommProgress* TApplication::commProgress()
{
    if (!m_commProgress && definitionsLoaded())
        m_commProgress = std::make_unique<TFormCommProgress>(m_core, m_link, dataSheet());
    return m_commProgress.get();
}

TFormTrend* TApplication::trend()
{
    if (!m_trend && definitionsLoaded()) {
        m_trend = std::make_unique<TFormTrend>(m_link);
        connect(m_trend.get(), &TFormTrend::closed, m_menu.get(), [this] { m_menu->show(); });
    }
    return m_trend.get();
}

void TApplication::setup()
{
    m_menu->hide();
    ShowRestored(dataSheet());
}

bool TApplication::openFromCommandLine(const QString& path)
{
    if (!m_menuCommands || !m_menuCommands->openFile(path))
        return false; // "FILE ERROR." over the main window
    setup();
    return true;
}

void TApplication::comeForward(const QString& file)
{
    if (!definitionsLoaded())
        return;
    // Restoring the front window brings back the windows that went down with it.
    QWidget* front = Shown(m_dataSheet.get()) ? static_cast<QWidget*>(m_dataSheet.get())
                     : Shown(m_trend.get())   ? static_cast<QWidget*>(m_trend.get())
                                              : static_cast<QWidget*>(m_menu.get());
    ShowRestored(front);
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != front)
        ShowRestored(modal);
    if (!file.isEmpty() && !m_handedFiles.contains(file))
        m_handedFiles.append(file);
    openHandedFiles();
}

void TApplication::openHandedFiles()
{
    if (m_openingHanded)
        return; // the next one follows when the current one is done
    // A dialog or menu is open, or a command waits in a loop of its own for an answer or a
    // transfer: a file opened now would pull the configuration from under it.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
        QThread::currentThread()->loopLevel() > 1) {
        if (!m_handedFiles.isEmpty())
            m_handedRetry->start();
        return;
    }
    m_handedRetry->stop();
    m_openingHanded = true;
    while (!m_handedFiles.isEmpty()) {
        const QString file = m_handedFiles.takeFirst();
        DocumentCommands* commands = frontCommands();
        if (commands->keepOrSaveChanges(DocumentCommands::Before::Open) && commands->openFile(file))
            setup(); // as from the command line: the data sheet shows the file
    }
    m_openingHanded = false;
}

DocumentCommands* TApplication::frontCommands() const
{
    if (Shown(m_dataSheet.get()))
        if (auto* commands =
                m_dataSheet->findChild<DocumentCommands*>(QString(), Qt::FindDirectChildrenOnly))
            return commands;
    return m_menuCommands;
}

bool TApplication::eventFilter(QObject* watched, QEvent* event)
{
    // The main window comes back when the data sheet closes.
    if (watched == m_dataSheet.get() && event->type() == QEvent::Hide && !m_menu->isVisible() &&
        !m_dataSheet->isMinimized())
        m_menu->show();
    if (watched == m_dataSheet.get())
        FollowMinimizing(m_dataSheet.get(), event);
    return QObject::eventFilter(watched, event);
}

void TApplication::wire()
{
    connect(m_menu.get(), &TFormMenu::setupRequested, this, &TApplication::setup);
    // The main window hides while the trend window is shown.
    connect(m_menu.get(), &TFormMenu::trendRequested, this, [this] {
        m_menu->hide();
        ShowRestored(trend());
    });
    connect(m_menu.get(), &TFormMenu::optionRequested, this, [this] { commSetup()->exec(); });
    connect(m_menu.get(), &TFormMenu::versionRequested, this, [this] { about()->exec(); });
}

void TApplication::wireDataSheet()
{
    TFormDataSheet* data = m_dataSheet.get();
    data->installEventFilter(this);

    // The windows show and hide one another; what they display follows the core by itself. The
    // design sheet and the graph are made when first shown; hiding leaves unmade ones unmade.
    connect(data, &TFormDataSheet::showDesignSheetRequested, this,
            [this] { ShowRestored(designSheet(), false); });
    connect(data, &TFormDataSheet::hideDesignSheetRequested, this, [this] {
        if (m_designSheet)
            m_designSheet->hide();
        if (m_graph)
            m_graph->hide();
    });
    connect(data, &TFormDataSheet::showGraphRequested, this, [this] { ShowRestored(graph()); });
    connect(data, &TFormDataSheet::readRequested, this,
            [this, data] { commProgress()->run(TFormCommProgress::Mode::Read, data); });
    connect(data, &TFormDataSheet::compareInstrumentRequested, this,
            [this, data] { commProgress()->run(TFormCommProgress::Mode::Compare, data); });
    connect(data, &TFormDataSheet::writeRequested, this,
            [this, data] { commProgress()->run(TFormCommProgress::Mode::Write, data); });
    // The usage lists lead from one sheet to the other.
    connect(data, &TFormDataSheet::unitRequested, this, [this](int unit) {
        ShowRestored(designSheet(), false);
        designSheet()->selectUnit(unit);
    });
    connect(data, &TFormDataSheet::unitEditRequested, this, [this](int unit) {
        ShowRestored(designSheet(), false);
        designSheet()->editUnit(unit);
    });
}

void TApplication::wireDesignSheet()
{
    TFormDesignSheet* design = m_designSheet.get();
    connect(design, &TFormDesignSheet::showDataSheetRequested, this,
            [this] { ShowRestored(dataSheet()); });
    connect(design, &TFormDesignSheet::outputCategoryRequested, this, [this] {
        dataSheet()->selectCategory(kOutputCategory);
        ShowRestored(dataSheet());
    });
    connect(design, &TFormDesignSheet::cellRequested, this,
            [this](int category, int instance, int item) {
                dataSheet()->goToCell(category, instance, item);
                ShowRestored(dataSheet(), false);
            });
}

} // namespace vk6
