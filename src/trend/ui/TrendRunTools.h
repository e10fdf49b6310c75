#pragma once

#include "trend/TrendLogReader.h"
#include "trend/TrendReference.h"

#include <QObject>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace vk6 {

class TrendChart;

// The trend window's tools for studying a run: notes on the chart kept beside its log, a reference
// run laid over it, and a stretch of it written as a log of its own. The window puts the actions
// in its menus and tells the tools which run the chart shows (setRun); the chart draws.
class TrendRunTools : public QObject {
    Q_OBJECT
public:
    TrendRunTools(TrendChart& chart, QWidget& window);

    // The run the chart now shows: its kind, language, cycle and channel names (`info.points` is
    // not used: the chart holds the samples), and its log (empty: none, the notes are then kept
    // only while the run is shown).
    void setRun(const TrendLogContents& info, const std::string& logPath);
    // The run goes on in a new log from `startSeconds` on (a realtime log is full): notes from
    // then on are kept beside it, those before beside the logs before.
    void addRunLog(const std::string& logPath, double startSeconds);
    // The notes kept beside the log of the run (none there: none); what cannot be read is said.
    void loadNotes();

    // The commands, as the menus run them.
    enum Command {
        AddNote,
        OpenReference,
        AlignStarts,
        AlignCursors,
        ShiftReference,
        CloseReference,
        ExportRange,
        Commands
    };
    QAction* action(Command command) const { return m_actions[command]; }
    // Enables the commands that have something to act on.
    void updateActions();

    // The chart's right-click menu at `time`, on `note` when there is one (the caller shows it;
    // it is deleted when closed).
    QMenu* chartMenu(double time, std::optional<int> note);

    // Asks for a note's text and adds it at `time`; edits note `index` (emptied, it is removed).
    void addNoteAt(double time);
    void editNote(int index);

    // Lays the log at `path` over the run, aligned at their starts; false (and why shown) when
    // it cannot be read.
    bool openReference(const QString& path);
    void closeReference();
    // Moves the reference so that the two runs' starts, the cursors A (cursor A of this run and
    // the reference's own, placed with Ctrl+click), or the starts `typed` seconds apart line up.
    // False (and why shown) when the cursors are not both placed.
    bool alignReference(ReferenceAlignment alignment, double typed = 0);
    // Aligns again after the run changed (a new sample of a new run, another log opened), unless
    // the reference was aligned at the cursors.
    void realign();

    // The samples between cursors A and B, or the visible range when they are not both placed,
    // written to `path` as a log of the run's own kind, from the sample that gives the earlier
    // cursor its value (so that the file's figures are the cursor panel's); the notes on that
    // stretch go into the notes file beside it. False (and why shown) when not written.
    bool exportRange(const QString& path);

    // Where the notes of the run's newest log are kept (empty: nowhere).
    std::string notesPath() const;

private:
    void saveNotes();
    // Marks the reference's position in the menu as it is.
    void markAlignment();
    std::optional<QString> askNoteText(const QString& title, const QString& label,
                                       const QString& text);

    TrendChart& m_chart;
    QWidget& m_window;
    QAction* m_actions[Commands] = {};
    TrendLogContents m_info; // of the run shown, without the points
    // The logs of the run shown, each from its start (seconds; the first from the beginning).
    struct RunLog {
        double start;
        std::string path;
    };
    std::vector<RunLog> m_logs;
    ReferenceAlignment m_alignment = ReferenceAlignment::Starts;
    double m_typed = 0;
};

// Reads the trend log at `path` on a worker thread while the window goes on painting (a day's log
// takes a moment), the window disabled and a wait cursor shown meanwhile.
TrendLogResult ReadTrendLogWhileWaiting(QWidget& window, const QString& path);

} // namespace vk6
