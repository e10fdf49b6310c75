#pragma once

#include "model/FileStatus.h"

#include <QtGlobal>

#include <string>

// A stretch of a trend log written as a log of its own, for sending or for a spreadsheet.

namespace vk6 {

struct TrendLogContents;

// Writes the points of `log` that give the stretch from `fromMsecs` to `toMsecs` (either order)
// its figures as the cursor panel takes them (SamplesOfStretch): the point at or before its start,
// whose value is held there, then those after it up to its end (included). They go to `path` as a
// log of the same kind (realtime or record), language, cycle and channel names, in the format and
// encoding TrendLog writes (ReadTrendLog reads it back to the same points: times to the second,
// values to a tenth). A record log's rows are numbered from 0 and its "Number" is the count of
// rows written. Written atomically; a stretch wholly before the first point gives a log of the
// header alone.
FileStatus ExportTrendLogRange(const std::string& path, const TrendLogContents& log,
                               qint64 fromMsecs, qint64 toMsecs);

} // namespace vk6
