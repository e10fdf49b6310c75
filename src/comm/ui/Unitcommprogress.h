#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace vk6 {

class InstrumentLink;
class TCore;

// The dialog through which every configuration transfer happens. On being shown it identifies
// the connected instrument and asks for confirmation (before a write it also lists the findings
// of the configuration check); Start runs the whole read or write with a progress bar and a
// running text; Cancel stops a running transfer between two blocks. The identification and the
// transfer run in a worker thread, so the window repaints and answers during the whole transfer.
// A read replaces the core's configuration only when it succeeded with valid data; a write can
// read every block back and compare ("Verify after writing").
class TFormCommProgress : public QDialog {
    Q_OBJECT
public:
    // Compare reads the instrument into a second configuration for the comparison; the
    // configuration on the PC stays.
    enum class Mode { Read = 0, Write = 1, Compare = 2 };
    enum class State {
        Connecting,   // identifying; Cancel closes when the identification is over
        Ready,        // identified: Start or Cancel
        Refused,      // the identification failed: only OK
        Transferring, // Cancel asks to stop after the current block
        Done,         // the transfer ended: only OK
    };

    // Transfers go through `link`, which must outlive the dialog.
    TFormCommProgress(TCore& core, InstrumentLink& link, QWidget* parent = nullptr);
    ~TFormCommProgress() override;

    // Shows the dialog modally for a read or a write, centred on `over` (the parent when null),
    // and returns when it is closed.
    int run(Mode mode, QWidget* over = nullptr);

    Mode mode() const;
    State state() const;
    // The two-line status text as shown.
    QString statusText() const;
    // The message list's lines without their tags.
    QStringList messageLines() const;
    bool verifyAfterWrite() const;

    QLabel* statusLabel() const;
    QProgressBar* progressBar() const;
    QPushButton* startButton() const;
    QPushButton* cancelButton() const;
    QPushButton* okButton() const;
    QListWidget* messageList() const;
    QCheckBox* verifyBox() const;
    // "Back up the instrument's configuration before writing": before a write, the instrument's
    // whole configuration is read and saved (DefaultBackupFolder()), the number of parameters and
    // unit fields the write changes is listed, and when there are none the user is asked whether
    // to write anyway. A backup that cannot be read or saved means no write.
    QCheckBox* backupBox() const;
    // Before a write, when the instrument's configuration is known from this run: lists in the
    // message list what the write will change.
    QPushButton* differencesButton() const;
    void showDifferences();

    // Start: runs the transfer (in the Ready state only).
    void start();
    // Cancel, Escape and the close box: close before the transfer, a cancel request during it.
    void reject() override;
    bool isCancelRequested() const;

signals:
    void stateChanged(vk6::TFormCommProgress::State state);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vk6
