// SPDX-License-Identifier: MIT
// SetChimei with the glyph cache off (every glyph rendered and sampled again, as before the cache)
// and on (sampled once per run), each also as a ratio to a yardstick measured in the same run:
// painting forty plain QLabels of a fare cell's size. A ratio says more than a time on a shared
// machine. The names fit the display, so SetChimei returns once they are drawn.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "base/AppInfo.h"
#include "display/ChimeiCtl_C2.h"
#include "display/GlyphCache.h"

namespace {

double g_yardstickNs = 0;

// Forty labels of 57 × 29 pixels painted into an image, as the fare cells of one step are.
class Yardstick
{
public:
    Yardstick() : m_image(600, 140, QImage::Format_RGB32)
    {
        m_panel.resize(600, 140);
        for (int k = 0; k < 40; ++k) {
            auto *label = new QLabel(QStringLiteral("%1").arg(100 + 10 * k), &m_panel);
            label->setGeometry((k % 10) * 60, (k / 10) * 35, 57, 29);
        }
    }
    void paint() { m_panel.render(&m_image); }

private:
    QWidget m_panel;
    QImage m_image;
};

// The median time of one paint over a few batches, for a run that leaves BM_Yardstick out.
double measureYardstick()
{
    Yardstick y;
    for (int i = 0; i < 20; ++i)
        y.paint();
    std::vector<double> batches;
    for (int b = 0; b < 9; ++b) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 50; ++i)
            y.paint();
        batches.push_back(double(t.nsecsElapsed()) / 50);
    }
    std::nth_element(batches.begin(), batches.begin() + 4, batches.end());
    return batches[4];
}

// Runs first: the ratios below use this measurement, made next to them.
void BM_Yardstick(benchmark::State &state)
{
    Yardstick y;
    QElapsedTimer t;
    t.start();
    for (auto _ : state)
        y.paint();
    if (state.iterations() > 0)
        g_yardstickNs = double(t.nsecsElapsed()) / double(state.iterations());
}
BENCHMARK(BM_Yardstick)->Unit(benchmark::kMicrosecond);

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
    QElapsedTimer t;
    t.start();
    for (auto _ : state)
        c.SetChimei(names[k++ & 1].left(8));
    const double perCall =
        double(t.nsecsElapsed()) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["per_yardstick"] = perCall / g_yardstickNs;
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
    g_yardstickNs = measureYardstick();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
