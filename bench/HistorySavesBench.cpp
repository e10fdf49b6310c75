// A timed program, not a Google Benchmark: ten thousand saves recorded in one history, some of
// them by other programs recording at the same time, and what one save costs with the history on
// and off at the start and at the end. The repository tends itself along the way (packing,
// merging packs) on a thread of its own while the saves go on: what that costs them (the
// processor and the disk they share with it) is in the figures.
//
//   vk6_bench_history_saves [--saves N] [--programs P] [--window W]
//
// N saves in all (10000): this program makes N - P * N / 10 of them, P other programs (3) N / 10
// each while this one goes on. W saves (500) make each measured window: the first and the last W
// of this program's recorded saves, and W saves with the history off before and after. The aim:
// a save with the history on under 50 ms on average, and within twice a save with it off, at the
// end as at the start. The exit status is 0 when it is met, 1 when not.

#include "document/UCore.h"
#include "history/ConfigurationHistory.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Figures {
    double mean = 0, median = 0, p95 = 0, max = 0;
};

Figures Summary(std::vector<double> ms)
{
    Figures f;
    if (ms.empty())
        return f;
    std::sort(ms.begin(), ms.end());
    for (double v : ms)
        f.mean += v;
    f.mean /= double(ms.size());
    f.median = ms[ms.size() / 2];
    f.p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    f.max = ms.back();
    return f;
}

void Print(const char* name, const Figures& f)
{
    std::printf("%-28s mean %7.2f ms  median %7.2f  p95 %7.2f  max %8.2f\n", name, f.mean, f.median,
                f.p95, f.max);
}

// One save with one value changed, as an engineer tuning a loop would; its time in ms.
double SaveOnce(vk6::TCore& core, const std::string& file, int k)
{
    if (k % 2 == 0)
        core.setFromText(1, 1, 1, std::to_string(1 + k % 30000));
    else
        core.setFromText(1, 1, 7, std::to_string(k % 100) + ".5");
    QElapsedTimer timer;
    timer.start();
    if (!core.save(file)) {
        std::fprintf(stderr, "the save failed\n");
        std::exit(2);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

std::vector<double> Saves(vk6::TCore& core, const std::string& file, int count, int from)
{
    std::vector<double> ms;
    for (int k = from; k < from + count; ++k)
        ms.push_back(SaveOnce(core, file, k));
    return ms;
}

struct Repository {
    int packs = 0, loose = 0;
    double mib = 0;
};

Repository Look(const QString& folder)
{
    Repository r;
    r.packs = int(QDir(folder + "/objects/pack").entryList({"*.pack"}, QDir::Files).size());
    for (const QString& sub :
         QDir(folder + "/objects").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (sub.size() == 2)
            r.loose += int(QDir(folder + "/objects/" + sub).entryList(QDir::Files).size());
    qint64 bytes = 0;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        bytes += QFileInfo(it.next()).size();
    r.mib = double(bytes) / (1024.0 * 1024.0);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    int total = 10000, programs = 3, window = 500;
    for (int k = 1; k + 1 < argc; k += 2) {
        if (!std::strcmp(argv[k], "--saves"))
            total = std::atoi(argv[k + 1]);
        else if (!std::strcmp(argv[k], "--programs"))
            programs = std::atoi(argv[k + 1]);
        else if (!std::strcmp(argv[k], "--window"))
            window = std::atoi(argv[k + 1]);
    }
    const int each = total / 10;
    const int own = total - programs * each;
    if (own < 2 * window) {
        std::fprintf(stderr, "too few saves for two windows of %d\n", window);
        return 2;
    }
    QTemporaryDir dir;
    const QString folder = dir.filePath("history");
    vk6::ConfigurationHistory history(folder.toStdString());
    vk6::TCore core;
    const std::string file = dir.filePath("PLANT.VK6").toStdString();
    const std::string plain = dir.filePath("PLAIN.VK6").toStdString();

    const std::vector<double> offStart = Saves(core, plain, window, 0);
    core.setVersionHistory(&history);
    const std::vector<double> onStart = Saves(core, file, window, 0);

    // The other programs record their own files meanwhile, from the middle of this one's saves.
    const int middle = own - 2 * window;
    std::vector<double> rest = Saves(core, file, middle / 4, window);
    std::vector<pid_t> children;
    // No thread of this program may be inside libgit2 while it forks (the children would find its
    // locks taken for ever).
    history.waitForTending();
    for (int p = 0; p < programs; ++p) {
        const pid_t child = fork();
        if (child == 0) {
            int failed = 0;
            {
                vk6::ConfigurationHistory theirs(folder.toStdString());
                vk6::TCore other;
                other.setVersionHistory(&theirs);
                const std::string mine = dir.filePath(QString("OTHER%1.VK6").arg(p)).toStdString();
                for (int k = 0; k < each; ++k) {
                    SaveOnce(other, mine, k);
                    failed += other.lastRecording().ok ? 0 : 1;
                }
            }
            _exit(failed ? 1 : 0);
        }
        children.push_back(child);
    }
    const std::vector<double> together =
        Saves(core, file, middle - middle / 4, window + middle / 4);
    bool othersDone = true;
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        othersDone = othersDone && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    const std::vector<double> onEnd = Saves(core, file, window, window + middle);
    const bool recorded = core.lastRecording().ok;
    core.setVersionHistory(nullptr);
    // The saves with the history off are measured once its tending has stopped.
    history.waitForTending();
    const std::vector<double> offEnd = Saves(core, plain, window, window);

    std::vector<double> all = onStart;
    all.insert(all.end(), rest.begin(), rest.end());
    all.insert(all.end(), together.begin(), together.end());
    all.insert(all.end(), onEnd.begin(), onEnd.end());
    const Repository repo = Look(folder);
    vk6::ConfigurationHistory reader(folder.toStdString());
    const std::size_t versions =
        reader.versions(vk6::FileHistoryPath(file), core.definitions()).size();

    std::printf("%d saves recorded: %d here, %d by each of %d programs at once\n",
                own + programs * each, own, each, programs);
    const Figures fOffStart = Summary(offStart), fOnStart = Summary(onStart);
    const Figures fOffEnd = Summary(offEnd), fOnEnd = Summary(onEnd);
    Print("start, history off", fOffStart);
    Print("start, history on", fOnStart);
    Print("with other programs, on", Summary(together));
    Print("end, history on", fOnEnd);
    Print("end, history off", fOffEnd);
    Print("every save here, on", Summary(all));
    const auto slow = std::count_if(all.begin(), all.end(), [](double ms) { return ms >= 50; });
    std::printf("saves here of 50 ms or more: %d of %zu\n", int(slow), all.size());
    std::printf("repository: %d packs, %d loose objects, %.2f MiB; %zu versions of this file\n",
                repo.packs, repo.loose, repo.mib, versions);

    const bool met = othersDone && recorded && std::size_t(own) == versions && fOnStart.mean < 50 &&
                     fOnEnd.mean < 50 && fOnStart.mean <= 2 * fOffStart.mean &&
                     fOnEnd.mean <= 2 * fOffEnd.mean;
    std::printf("aim (mean on < 50 ms and <= 2x off, at the start and at the end; every version "
                "kept): %s\n",
                met ? "met" : "NOT met");
    return met ? 0 : 1;
}
