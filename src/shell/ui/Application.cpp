/*
 * Builds the program's windows around one TCore and wires them together. The data sheet asks the
 * design sheet and the graph to show, hide, refresh or replot through signals. The design sheet
 * answers with replaced or saved configurations. The core's connection callback redraws the design
 * sheet. When the definition file cannot be loaded, construction stops after the menu window and
 * the other windows stay null. Only then are setup and the event filter unusable, so callers check
 * definitionsLoaded first.
 */
#include "shell/ui/Application.h"

#include "datasheet/ui/Unitdatasheet.h"
#include "datasheet/ui/Unitgraph.h"
#include "designsheet/ui/Unitdesignsheet.h"
#include "shell/DisplayLanguage.h"
#include "shell/ui/Unitmenu.h"

#include <QEvent>
#include <QWidget>

namespace vk6 {

TApplication::TApplication()
{
    m_menu = std::make_unique<TFormMenu>(); // the language is decided before this (main)
    // The sheets and the graph are created only after the definitions have loaded, so none of them
    // is built over the built-in table.
    m_definitionsLoaded = m_core.loadDefinitionFile();
    if (!m_definitionsLoaded)
        return;
    m_designSheet = std::make_unique<TFormDesignSheet>(m_core);
    m_about = std::make_unique<TFormAbout>(m_menu.get());
    m_dataSheet = std::make_unique<TFormDataSheet>(m_core);
    m_graph = std::make_unique<TFormGraph>(m_core);
    wire();
}

TApplication::~TApplication() = default;

void TApplication::setup()
{
    // The menu window hides while the data sheet is open; eventFilter shows it again when the data
    // sheet hides without being minimized.
    m_menu->hide();
    m_dataSheet->show();
    m_dataSheet->raise();
    m_dataSheet->activateWindow();
}

bool TApplication::eventFilter(QObject* watched, QEvent* event)
{
    // The main window comes back when the data sheet closes.
    if (watched == m_dataSheet.get() && event->type() == QEvent::Hide && !m_menu->isVisible() &&
        !m_dataSheet->isMinimized())
        m_menu->show();
    // Minimizing the data sheet minimizes the whole program.
    if (watched == m_dataSheet.get() && event->type() == QEvent::WindowStateChange &&
        m_dataSheet->isMinimized()) {
        // Only windows already shown are minimized, so a hidden design sheet or graph does not
        // appear minimized.
        for (QWidget* other :
             {static_cast<QWidget*>(m_designSheet.get()), static_cast<QWidget*>(m_graph.get())})
            if (other->isVisible())
                other->showMinimized();
    }
    // The event is always passed on, never consumed, so the data sheet still handles its own hide
    // and state changes.
    return QObject::eventFilter(watched, event);
}

void TApplication::wire()
{
    TFormDataSheet* data = m_dataSheet.get();
    TFormDesignSheet* design = m_designSheet.get();
    TFormGraph* graph = m_graph.get();

    // The data sheet reuses the design sheet's New, Open and Save actions, so both windows run the
    // same file commands on the same core.
    data->setFileActions(design->newAction(), design->openAction(), design->saveAction());
    // Without this filter the menu would not come back and the other windows would not follow a
    // minimize.
    data->installEventFilter(this);

    connect(m_menu.get(), &TFormMenu::setupRequested, this, &TApplication::setup);
    connect(m_menu.get(), &TFormMenu::versionRequested, this, [this] { m_about->exec(); });

    connect(data, &TFormDataSheet::showDesignSheetRequested, design, [design] {
        design->show();
        design->raise();
    });
    // Hiding the design sheet hides the graph with it.
    connect(data, &TFormDataSheet::hideDesignSheetRequested, design, [design, graph] {
        design->hide();
        graph->hide();
    });
    connect(data, &TFormDataSheet::showGraphRequested, graph, [graph] {
        // Replotted before it shows, so the graph never opens on stale data.
        graph->replot();
        graph->show();
        graph->raise();
    });
    connect(data, &TFormDataSheet::replotGraphRequested, graph, [graph] { graph->replot(); });
    connect(data, &TFormDataSheet::designSheetRefreshRequested, design,
            [design] { design->refreshDesignSheet(); });
    connect(data, &TFormDataSheet::remainingTimeRefreshRequested, design,
            [design] { design->showRemainingTime(); });

    connect(design, &TFormDesignSheet::configurationReplaced, data, [data, graph] {
        data->fillGrid();
        data->moveToFirstValue();
        graph->replot();
    });
    connect(design, &TFormDesignSheet::configurationSaved, data, [data] { data->fillGrid(); });
    connect(design, &TFormDesignSheet::showDataSheetRequested, data, [data] {
        data->show();
        data->raise();
    });
    connect(design, &TFormDesignSheet::outputCategoryRequested, data, [data] {
        // The category is chosen, the grid refilled and the cursor placed before the window shows,
        // so it opens on that category's first value.
        data->selectCategory(18);
        data->fillGrid();
        data->moveToFirstValue();
        data->show();
        data->raise();
    });
    // Set only here, once the design sheet exists, so every change in unit connections redraws it.
    m_core.onUnitConnectionsChanged = [design] { design->refreshDesignSheet(); };
}

} // namespace vk6
