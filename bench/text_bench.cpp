// Text assembly as the dumps do it (formatted coordinate lines joined by the builder), and
// UTF-8 round trips through wide text.
#include <benchmark/benchmark.h>

#include <string>

#include "util/format_string.h"
#include "util/string_builder.h"
#include "util/string_converter.h"

namespace {

void BM_DumpLines(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // A new builder for each iteration, so its growth from empty is part of the time.
        vKStringBuilder<char> builder;
        builder.AppendLine("B Curve");
        for (int i = 0; i < lines; ++i) {
            const double t = 0.001 * i;
            // For i = 3 the line reads O (0.00300000, 0.00600000, -0.00300000).
            builder.AppendLine(FormatString("O (%0.8lf, %0.8lf, %0.8lf)", t, 2.0 * t, -t));
        }
        benchmark::DoNotOptimize(builder.ToString());
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_DumpLines)->Arg(16)->Arg(1024);

void BM_Utf8RoundTrip(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 256; ++i) {
        // Each pass adds 14 bytes, mixing sequences of one, two and three bytes, so the text comes
        // to 3584 bytes.
        text += "abc \xE4\xB8\xAD\xE6\x96\x87 \xC3\xA9 ";
    }
    for (auto _ : state) {
        const std::wstring wide = vKStringConverter::toWstring(text);
        benchmark::DoNotOptimize(vKStringConverter::toUtf8(wide));
    }
    // The text counts once per round trip, although it is converted in both directions.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Utf8RoundTrip);

}  // namespace

BENCHMARK_MAIN();
