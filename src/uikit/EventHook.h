#pragma once

#include <QObject>

#include <functional>
#include <utility>

namespace vk6 {

// Hands the events of the objects it watches to one function; true there eats the event.
class EventHook : public QObject {
public:
    EventHook(QObject* owner, std::function<bool(QObject*, QEvent*)> handler)
        : QObject(owner), m_handler(std::move(handler))
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override { return m_handler(watched, event); }

private:
    std::function<bool(QObject*, QEvent*)> m_handler;
};

} // namespace vk6
