/*
 * Writes the points of a read trend log that cover a time stretch as a new log of the same kind.
 * It takes the point holding the start value, then each later point up to the end, formats them as
 * TrendLog rows under TrendLogHeader, encodes them for the log's language, and writes the file
 * atomically.
 */
#include "trend/TrendExport.h"

#include "model/AtomicFile.h"
#include "model/NumberText.h"
#include "model/TextEncoding.h"
#include "trend/TrendLog.h"
#include "trend/TrendLogReader.h"

#include <QDateTime>

#include <algorithm>

namespace vk6 {

FileStatus ExportTrendLogRange(const std::string& path, const TrendLogContents& log,
                               qint64 fromMsecs, qint64 toMsecs)
{
    const qint64 from = std::min(fromMsecs, toMsecs);
    const qint64 to = std::max(fromMsecs, toMsecs);
    std::string rows;
    int count = 0;
    // The first point at or after the start and, unless it lies at the start, the one before it,
    // whose value is held there.
    const auto& points = log.points;
    std::size_t first = 0;
    // With points at 10, 20 and 30 and from=25, the scan stops at 30, which is not at the start,
    // so it steps back to 20. With from=20 it stays at 20, with from=5 at index 0, and with
    // from=40 at 30.
    while (first < points.size() && points[first].msecsSinceEpoch < from)
        ++first;
    if (first > 0 && (first == points.size() || points[first].msecsSinceEpoch != from))
        --first;
    for (std::size_t k = first; k < points.size(); ++k) {
        const TrendLogPoint& p = points[k];
        // The first point is kept even though it lies before `from`.
        if (p.msecsSinceEpoch > to || (k != first && p.msecsSinceEpoch < from))
            continue;
        // A record log's rows are renumbered from 0.
        if (!log.realtime)
            rows += std::to_string(count) + ",\t";
        rows += TrendTimeText(QDateTime::fromMSecsSinceEpoch(p.msecsSinceEpoch)) + ",\t";
        for (double v : p.values)
            rows += FormatFixed(v, 1) + ",\t";
        rows += "\r\n";
        ++count;
    }
    // The header's Number is the count of rows actually written.
    const std::string bytes = EncodeForFile(
        TrendLogHeader(log.language, log.realtime, log.names, log.cycleSeconds, count) + rows,
        log.language);
    return WriteFileAtomically(path, bytes.data(), bytes.size());
}

} // namespace vk6
