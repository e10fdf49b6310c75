#include "document/ui/DocumentWindows.h"

#include "document/UCore.h"

#include <QWidget>

namespace vk6 {

DocumentWindows& DocumentWindows::Of(TCore& core)
{
    if (auto* existing = core.findChild<DocumentWindows*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new DocumentWindows(core);
}

DocumentWindows::DocumentWindows(TCore& core) : QObject(&core), m_core(core)
{
    // A "No" to saving stands until the configuration changes again.
    connect(&core, &TCore::imageChanged, this, [this] { m_changesLetGo = false; });
    connect(&core, &TCore::modifiedChanged, this, [this] { m_changesLetGo = false; });
}

} // namespace vk6
