// Fetching a base64 data: URI of 1, 10 and 100 MB of base64 text: thread CPU time and the peak
// resident memory the fetch and the read add beside the URI's text (counter peak_kB; the
// decoded bytes are three quarters of the text's size, counter decoded_kB).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <vorncommon/format/VxUtil.h>
#include <vorncommon/uri/VxUri.h>

#include "BenchInputs.h"

using namespace VornCommon;

namespace {

UnicodeString dataUri(size_t base64Bytes) {
    const size_t decoded = base64Bytes / 4 * 3;
    std::string bytes(decoded, '\0');
    for (size_t i = 0; i < decoded; ++i) bytes[i] = static_cast<char>(i * 131 + i / 977);
    std::istringstream src(bytes);
    UnicodeString text(u"data:application/octet-stream;base64,");
    text.append(VxUtil::encodeBase64(src, static_cast<unsigned>(decoded)));
    return text;
}

void BM_DataUriBase64Fetch(benchmark::State& state) {
    const size_t megabytes = static_cast<size_t>(state.range(0));
    const UnicodeString text = dataUri(megabytes << 20);
    long peak = 0;
    size_t got = 0;
    std::unique_ptr<char[]> buf(new char[65536]);
    for (auto _ : state) {
        const long before = BenchInputs::statusKb("VmRSS:");
        BenchInputs::resetPeak();
        const double t0 = BenchInputs::cpuSeconds();
        got = 0;
        {
            VxUri uri(text);
            std::unique_ptr<std::istream> in(uri.getStream(nullptr, nullptr, false));
            if (!in) {
                state.SkipWithError("no stream");
                return;
            }
            while (in->read(buf.get(), 65536) || in->gcount() > 0)
                got += static_cast<size_t>(in->gcount());
        }
        state.SetIterationTime(BenchInputs::cpuSeconds() - t0);
        peak = std::max(peak, BenchInputs::statusKb("VmHWM:") - before);
    }
    state.counters["peak_kB"] = static_cast<double>(peak);
    state.counters["decoded_kB"] = static_cast<double>(got >> 10);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(megabytes << 20));
}
BENCHMARK(BM_DataUriBase64Fetch)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
