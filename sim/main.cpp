// vk62sim: a simulated VK62 on a pseudo-terminal, for trying the loader without an instrument.

#include "model/ConfigImage.h"
#include "model/InputRange.h"
#include "model/ParameterStorage.h"
#include "model/ProjectFile.h"
#include "sim/SimulatedInstrument.h"

#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <pthread.h>
#include <signal.h>
#include <string>
#include <string_view>

namespace {

// Printed to stdout for --help and to stderr after every option error.
constexpr const char* kUsage =
    "usage: vk62sim [options]\n"
    "  --config FILE.VK6     start from this project file (default: a freshly configured VK62)\n"
    "  --link PATH           also reach the device through a symbolic link at PATH\n"
    "  --line-rate           pace the line like 4800 bit/s (11 bits a byte)\n"
    "  --turnaround MS       delay between request and reply (default 3)\n"
    "  --faults \"SCRIPT\"     misbehave on purpose, e.g. \"drop 3; truncate 10:5; corrupt 12;\n"
    "                        refuse 30:0x81; delay 5:700; junk 7:4; disconnect 40; random 0.05\"\n"
    "                        (alter N: read request N answers with its first value changed\n"
    "                        under a right checksum, as if the instrument had not kept it)\n"
    "  --seed N              seed of the random faults and junk bytes (default 1)\n"
    "  --loader-word N       value of the loader-support word, register 9999 (default 0)\n"
    "  --demo-trends         assign PV1, SP1 and MV to the three trends\n"
    "Prints the device path, then serves until SIGINT or SIGTERM.\n"
    "Exit status: 0 done, 2 could not run (bad option, unreadable file, no pseudo-terminal).\n";

// Reads a decimal number, or a hexadecimal one after "0x" or "0X". The whole text must be consumed
// and the value must not exceed max, so "12a", "", "-1" and values beyond uint64_t all give
// nullopt, while "0x1F" gives 31; a bare "0x" is not long enough to count as a prefix and then
// fails as decimal.
std::optional<uint64_t> Number(std::string_view s, uint64_t max)
{
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    uint64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v > max)
        return std::nullopt;
    return v;
}

// Every command-line failure ends with exit status 2, with the message followed by the usage text.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "vk62sim: %s\n%s", message.c_str(), kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string configPath;
    std::string faultText;
    std::optional<uint16_t> loaderWord;
    bool demoTrends = false;
    vk6::sim::SimulatorOptions options;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::optional<std::string> inlineValue;
        // Only arguments beginning with "--" are split at the first '=', so "--seed=7" becomes
        // "--seed" with the inline value "7".
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg.resize(eq);
        }
        // Uses the inline value if there is one, otherwise consumes the next argument by advancing
        // i so the loop does not read it again as an option.
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 < argc)
                return std::string(argv[++i]);
            return std::nullopt;
        };
        // Flags take no value: "--line-rate=1" fails this test and ends as an unknown option.
        auto flag = [&]() { return !inlineValue; };

        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--line-rate" && flag()) {
            options.lineRate = true;
        } else if (arg == "--demo-trends" && flag()) {
            demoTrends = true;
        } else if (arg == "--config" || arg == "--link" || arg == "--faults" || arg == "--seed" ||
                   arg == "--loader-word" || arg == "--turnaround") {
            const auto v = value();
            // An empty value such as "--link=" is refused just like a missing one.
            if (!v || v->empty())
                return Fail(arg + " needs a value");
            if (arg == "--config") {
                configPath = *v;
            } else if (arg == "--link") {
                options.linkPath = *v;
            } else if (arg == "--faults") {
                faultText = *v;
            } else if (arg == "--seed") {
                const auto n = Number(*v, UINT64_MAX);
                if (!n)
                    return Fail("--seed needs a number");
                options.seed = *n;
            } else if (arg == "--loader-word") {
                const auto n = Number(*v, 0xFFFF);
                if (!n)
                    return Fail("--loader-word needs a number 0..65535");
                loaderWord = static_cast<uint16_t>(*n);
            } else {
                // The last option in the list is --turnaround, limited to 0..60000 ms.
                const auto n = Number(*v, 60000);
                if (!n)
                    return Fail("--turnaround needs a number of milliseconds 0..60000");
                options.turnaround = std::chrono::milliseconds(*n);
            }
        } else {
            return Fail("unknown option " + std::string(argv[i]));
        }
    }

    // The fault script is parsed only after every option has been read, so its position on the
    // command line does not matter; its parse error becomes the message.
    if (!faultText.empty()) {
        std::string error;
        const auto script = vk6::sim::FaultScript::parse(faultText, &error);
        if (!script)
            return Fail(error);
        options.faults = *script;
    }

    // Without --config the image gets the startup defaults; with it, any failure to load the
    // project ends the run before a pseudo-terminal is opened.
    vk6::ConfigImage image;
    image.clear();
    if (configPath.empty()) {
        vk6::ApplyStartupDefaults(image);
    } else if (!vk6::LoadProject(image, configPath)) {
        return Fail("cannot read the project file " + configPath);
    }

    // The loader word and trend assignments go through the direct setters, so they need no write
    // status and do not appear in the write-status history.
    vk6::sim::SimulatedInstrument instrument(image);
    if (loaderWord)
        instrument.setLoaderWord(*loaderWord);
    if (demoTrends) {
        instrument.setWord(vk6::sim::kTrendAssignmentRegister + 0, 0x8001); // PV1
        instrument.setWord(vk6::sim::kTrendAssignmentRegister + 1, 0x8000); // SP1
        instrument.setWord(vk6::sim::kTrendAssignmentRegister + 2, 0x8018); // MV
    }

    // The signals are taken synchronously; the serving thread inherits the blocked mask.
    sigset_t signals;
    // This has to happen before start. With the default disposition, a SIGINT or SIGTERM delivered
    // to any unblocked thread would end the process without stop() closing the pseudo-terminal and
    // the link.
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Ignoring SIGPIPE makes a write to a vanished reader fail with an error instead of killing
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    std::string error;
    if (!instrument.start(options, &error)) {
        std::fprintf(stderr, "vk62sim: %s\n", error.c_str());
        return 2;
    }
    // Flushed at once because stdout is fully buffered when it is a pipe, and whoever starts the
    // simulator needs the path before it can connect.
    std::printf("%s\n", instrument.devicePath().c_str());
    std::fflush(stdout);

    for (;;) {
        // The wait wakes every 200 ms to check for a disconnect fault. sigtimedwait returns the
        // signal number on a signal and -1 on timeout or interruption, so only a real signal
        // breaks the loop.
        const timespec tick{0, 200'000'000};
        if (sigtimedwait(&signals, nullptr, &tick) > 0)
            break;
        if (instrument.disconnected()) {
            std::fprintf(stderr, "vk62sim: disconnected by the fault script\n");
            break;
        }
    }
    // Both ways out of the loop stop the instrument and exit with 0, a disconnect included.
    instrument.stop();
    return 0;
}
