#pragma once

#include "history/ConfigurationHistory.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace vk6 {

class TCore;

// The versions of the current configuration kept in the history (File > History...): the
// current file's, or, while the configuration is in no file, those of the instrument it was read
// from. One line a version, newest first: when it was recorded, what happened, the note, who
// recorded it and how many parameters and unit fields it changed from the version before. A
// version can be compared with the configuration (the data sheet shows the comparison), opened as
// an untitled configuration or restored into the current one (one undoable step); two versions
// are compared with each other in a list of their own. The list is read again when the window is
// shown, after every save and on F5.
class VersionsDialog : public QDialog {
    Q_OBJECT
public:
    // `keepOrSaveChanges` asks about unsaved changes before a version replaces the configuration
    // (true: go on).
    VersionsDialog(TCore& core, std::function<bool()> keepOrSaveChanges, QWidget* parent);

    // Reads the list again (keeping the selected versions where they still are), or says in the
    // list's place why there is none.
    void reload();
    // The path in the history the list is of; empty when there is none.
    std::string listedPath() const;
    const std::vector<HistoryVersion>& versions() const { return m_versions; }

    QTableWidget* table() const { return m_table; }
    // The text shown instead of the list, when it is shown.
    QLabel* message() const { return m_message; }
    QPushButton* compareButton() const { return m_compare; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* restoreButton() const { return m_restore; }
    // The list of differences between two versions, while it is open.
    QDialog* differencesDialog() const { return m_differences; }

    // The buttons' commands on the selected version(s).
    void compareSelected();
    void openSelected();
    void restoreSelected();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The rows selected, top to bottom.
    std::vector<int> selectedRows() const;
    // The configuration of version `row`, or nothing (after saying why) when it cannot be read.
    std::optional<ConfigImage> configurationAt(int row);
    // "<short id> <date>", how titles and columns name version `row`.
    QString versionName(int row) const;
    void showMessage(const QString& text);
    void refreshButtons();
    void reloadSoon();

    TCore& m_core;
    std::function<bool()> m_keepOrSaveChanges;
    std::vector<HistoryVersion> m_versions;
    std::string m_path; // what the list was read for
    QLabel* m_heading;
    QStackedWidget* m_stack;
    QTableWidget* m_table;
    QLabel* m_message;
    QPushButton* m_compare;
    QPushButton* m_open;
    QPushButton* m_restore;
    QPointer<QDialog> m_differences;
    bool m_reloadPending = false;
};

} // namespace vk6
