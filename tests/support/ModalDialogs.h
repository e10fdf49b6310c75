#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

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
