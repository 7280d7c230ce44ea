// SPDX-License-Identifier: MIT
// SetChimei with the glyph cache off (every glyph rendered and sampled again, as before the cache)
// and on (sampled once per run), each also as a ratio to the yardsticks measured in the same run
// (common/Yardstick.h). The names fit the display, so SetChimei returns once they are drawn.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "Yardstick.h"
#include "base/AppInfo.h"
#include "display/ChimeiCtl_C2.h"
#include "display/GlyphCache.h"

namespace {

void setChimei(benchmark::State &state, bool cached)
{
    // Eight full-width characters: the widest name that stands still.
    const QString names[2] = {QStringLiteral("市立総合病院前東口"), QStringLiteral("中央駅北口鶴見通り")};
    GlyphCache::clear();
    GlyphCache::setEnabled(cached);
    ChimeiCtl_C2 c;
    c.setFontBold(true);
    c.show();
    int k = 0;
    for (auto _ : state)
        c.SetChimei(names[k++ & 1].left(8));
    GlyphCache::setEnabled(true);
}

void BM_SetChimeiSampledEachTime(benchmark::State &state)
{
    setChimei(state, false);
}
BENCHMARK(BM_SetChimeiSampledEachTime)->Unit(benchmark::kMicrosecond);

void BM_SetChimeiCached(benchmark::State &state)
{
    setChimei(state, true);
}
BENCHMARK(BM_SetChimeiCached)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppInfo::installFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    Yardstick::runBenchmarks(Yardstick::measure(true));
    benchmark::Shutdown();
    return 0;
}
