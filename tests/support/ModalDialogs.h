#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

// Runs `action` and hands the first modal dialog it opens to `answer`, which must close it.
// False when no dialog opened.
inline bool WithModal(const std::function<void()>& action,
                      const std::function<void(QWidget*)>& answer)
{
    bool answered = false;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer.stop();
            answered = true;
            answer(modal);
        }
    });
    timer.start();
    action();
    timer.stop();
    return answered;
}

// Runs `action` and hands the modal dialogs it opens, one after the other, to `answers` in order;
// each answer must close its dialog. False unless every answer was used.
inline bool WithModals(const std::function<void()>& action,
                       const std::vector<std::function<void(QWidget*)>>& answers)
{
    std::size_t next = 0;
    QPointer<QWidget> last; // the dialog answered last, until it has gone
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (last && !last->isVisible())
            last = nullptr;
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == last || !modal->isVisible() || next >= answers.size())
            return;
        last = modal;
        answers[next++](modal);
    });
    timer.start();
    action();
    timer.stop();
    return next == answers.size();
}

// Runs `action`, which is expected to show a message box; returns the box's text (empty when no
// box came).
inline QString MessageOf(const std::function<void()>& action)
{
    QString text;
    WithModal(action, [&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            text = box->text();
        modal->close();
    });
    return text;
}
