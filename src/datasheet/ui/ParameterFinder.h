#pragma once

#include <QLineEdit>

#include <vector>

class QCompleter;
class QStringListModel;

namespace vk6 {

class CellCursor;
struct ParameterMatch;

// The search field of the data sheet's toolbar: a code ("C07", "in14") or a part of a name in
// either language; the matches drop down as the user types, and Enter (or a click on a match)
// puts the cursor on the parameter's cell.
class ParameterFinder : public QLineEdit {
    Q_OBJECT
public:
    // In `parent`, moving `cursor`.
    ParameterFinder(QWidget* parent, CellCursor& cursor);
    ~ParameterFinder() override;

    // The matches of the text typed so far, as the drop-down lists them.
    QStringList matchTexts() const;
    // Goes to match `index` (0 the first); false when there is none.
    bool goToMatch(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void search(const QString& text);

    CellCursor& m_cursor;
    QCompleter* m_completer = nullptr;
    QStringListModel* m_model = nullptr;
    std::vector<ParameterMatch> m_matches;
};

} // namespace vk6
