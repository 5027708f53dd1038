// Parsing speed for the kinds of addresses the shell sees.
#include <benchmark/benchmark.h>

#include <url/url.hpp>

namespace {

// Times the parser on an absolute address, a relative one and an internationalised host, and the
// origin lookup on a parsed address.
void BM_ParseAbsolute(benchmark::State& state) {
    for (auto _ : state) {
        auto u = tavro::url::parse("https://panel.tavro.test/app/pixel-atelier/index.html?next=%2Fhome#top");
        benchmark::DoNotOptimize(u);
    }
}
BENCHMARK(BM_ParseAbsolute);

void BM_ParseRelative(benchmark::State& state) {
    // Parsed once outside the loop, so the timing covers resolving the relative address and not
    // parsing its base.
    const auto base = tavro::url::parse("https://panel.tavro.test/app/pixel-atelier/index.html");
    for (auto _ : state) {
        auto u = tavro::url::parse("../assets/./img/logo.png?v=3", &*base);
        benchmark::DoNotOptimize(u);
    }
}
BENCHMARK(BM_ParseRelative);

void BM_ParseInternationalHost(benchmark::State& state) {
    for (auto _ : state) {
        // The literal is split because a hex escape takes all hex digits that follow, and the c of
        // "cher" would join \xBC.
        auto u = tavro::url::parse("https://b\xC3\xBC" "cher.tavro.test/");
        benchmark::DoNotOptimize(u);
    }
}
BENCHMARK(BM_ParseInternationalHost);

void BM_Origin(benchmark::State& state) {
    const auto u = tavro::url::parse("https://a.b:8443/x");
    for (auto _ : state) benchmark::DoNotOptimize(u->origin());
}
BENCHMARK(BM_Origin);

}  // namespace
