#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vk6 {

// Option > History folder...: whether a history of every configuration is kept (the setting
// HISTORY/KEEP, on unless turned off) and in which folder (HISTORY/FOLDER; empty for the default
// folder, which the empty line shows greyed). The environment variable TWPVK6_HISTORY, when set,
// is used instead of both: the dialog says so and greys them out. OK stores the choices.
class HistoryFolderDialog : public QDialog {
    Q_OBJECT
public:
    explicit HistoryFolderDialog(QWidget* parent);

    QCheckBox* keepBox() const { return m_keep; }
    QLineEdit* folderEdit() const { return m_folder; }
    QPushButton* browseButton() const { return m_browse; }
    QLabel* note() const { return m_note; }

    // Whether TWPVK6_HISTORY decides instead of these settings.
    static bool Overridden();
    // The folder as stored from what was typed: blanks trimmed, "~" for the home folder, a relative
    // path taken from the home folder; empty stays empty (the default).
    static QString CleanFolder(const QString& typed);

    void accept() override;

private:
    void browse();
    void refreshEnabled();

    QCheckBox* m_keep;
    QLineEdit* m_folder;
    QPushButton* m_browse;
    QLabel* m_note;
};

} // namespace vk6
