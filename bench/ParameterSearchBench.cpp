// Speed of finding a parameter as the user types: the matches for every prefix of a few words, one
// keystroke after the other.

#include "model/ParameterSearch.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace vk6;

// The prefixes of a UTF-8 word, one more character each.
std::vector<std::string> Keystrokes(const std::string& word)
{
    std::vector<std::string> typed;
    for (std::size_t k = 1; k <= word.size(); ++k)
        if (k == word.size() || (static_cast<unsigned char>(word[k]) & 0xC0) != 0x80)
            typed.push_back(word.substr(0, k));
    return typed;
}

void BM_Keystroke(benchmark::State& state, const std::string& typed)
{
    std::size_t found = 0;
    for (auto _ : state) {
        const auto matches = FindParameters(typed, Language::Japanese);
        found = matches.size();
        benchmark::DoNotOptimize(matches.data());
    }
    state.counters["matches"] = static_cast<double>(found);
}

// The whole word typed key by key: the sum of its keystrokes.
void BM_Word(benchmark::State& state, const std::string& word)
{
    const auto typed = Keystrokes(word);
    for (auto _ : state)
        for (const std::string& t : typed)
            benchmark::DoNotOptimize(FindParameters(t, Language::Japanese).data());
    state.counters["keys"] = static_cast<double>(typed.size());
}

const bool kRegistered = [] {
    for (const std::string word : {"in14", "temperature", "デジタルフィルタ", "ＩＮ１４"}) {
        for (const std::string& t : Keystrokes(word))
            benchmark::RegisterBenchmark(("Keystroke/" + t).c_str(), BM_Keystroke, t)
                ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Word/" + word).c_str(), BM_Word, word)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
