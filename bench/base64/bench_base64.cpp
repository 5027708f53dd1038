// Decoding one transfer chunk: the page sends installers in 2 MiB pieces as base64 text.
#include <glib.h>

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "base/base64.hpp"

namespace {

// The bytes come from a fixed seed, so each run and both decoders get identical text. A `line` of
// 0 leaves it unwrapped.
std::string chunk_text(std::size_t bytes, std::size_t line = 0) {
    std::string raw(bytes, '\0');
    std::uint32_t x = 12345;
    for (auto& c : raw) {
        // Unsigned overflow wraps modulo 2^32; the top byte is kept because the low bits of such a
        // generator repeat quickly.
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(raw.data()), raw.size());
    std::string text(encoded);
    g_free(encoded);
    if (line == 0) return text;
    std::string wrapped;
    // `append` clamps at the end of the text: 2 MiB encodes to 2,796,204 characters, so at 76 the
    // last of 36,793 lines holds 12, and it gets a CRLF too.
    for (std::size_t i = 0; i < text.size(); i += line) wrapped.append(text, i, line).append("\r\n");
    return wrapped;
}

void ours(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        // `out` dies inside the loop, so releasing it is timed, as `g_free` is below.
        auto out = tavro::decode_base64(text);
        benchmark::DoNotOptimize(out);
    }
    // Throughput counts encoded characters, line breaks included, not decoded bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void glib(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        gsize len = 0;
        guchar* out = g_base64_decode(text.c_str(), &len);
        benchmark::DoNotOptimize(out);
        g_free(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Built before `main` runs, so encoding stays out of the timings.
const std::string kChunk = chunk_text(2 * 1024 * 1024);
const std::string kWrapped = chunk_text(2 * 1024 * 1024, 76);
// 3,072 bytes divide by 3, giving 4,096 characters without padding.
const std::string kSmall = chunk_text(3 * 1024);

void BM_decode_base64_2MiB(benchmark::State& s) { ours(s, kChunk); }
void BM_g_base64_decode_2MiB(benchmark::State& s) { glib(s, kChunk); }
void BM_decode_base64_2MiB_wrapped76(benchmark::State& s) { ours(s, kWrapped); }
void BM_g_base64_decode_2MiB_wrapped76(benchmark::State& s) { glib(s, kWrapped); }
void BM_decode_base64_3KiB(benchmark::State& s) { ours(s, kSmall); }
void BM_g_base64_decode_3KiB(benchmark::State& s) { glib(s, kSmall); }

BENCHMARK(BM_decode_base64_2MiB);
BENCHMARK(BM_g_base64_decode_2MiB);
BENCHMARK(BM_decode_base64_2MiB_wrapped76);
BENCHMARK(BM_g_base64_decode_2MiB_wrapped76);
BENCHMARK(BM_decode_base64_3KiB);
BENCHMARK(BM_g_base64_decode_3KiB);

}  // namespace

BENCHMARK_MAIN();
