#pragma once

#include <QKeySequence>
#include <QList>

namespace vk6 {

// The platform's keys for a standard command, or the usual one where the platform has none: a
// plain X11 desktop, for one, has no key for Save as, and the offscreen platform none for Quit.
inline QList<QKeySequence> StandardKeys(QKeySequence::StandardKey key, const QKeySequence& usual)
{
    const QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    return keys.isEmpty() ? QList<QKeySequence>{usual} : keys;
}

} // namespace vk6
