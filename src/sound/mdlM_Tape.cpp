// SPDX-License-Identifier: MIT
#include "sound/mdlM_Tape.h"

#include "base/FileLookup.h"
#include "sound/JaSpeechEngine.h"
#include "sound/mdlSndAPI.h"

namespace mdlM_Tape {

namespace {

struct TapeState
{
    QList<AnnounceEntry> list;
    int index = 0;
    bool speechUsable = false;
    RouteNames names;
    std::unique_ptr<SpeechEngine> engine;
    SpeechEngineFactory factory;
    TapeHost *host = nullptr;
    TapeHost *windows = nullptr;
};

// Nothing wired: no option chosen, no window to drive.
class NoWindows final : public TapeHost
{
public:
    bool isVista() override { return false; }
    QString soundFile(int) override { return QString(); }
    bool alwaysSound() override { return false; }
    bool soundSynchronous() override { return false; }
    bool routeLoaded() override { return false; }
    void stepDisplay(int) override {}
    void setGroupEnabled(bool) override {}
    void setGroupCaption(const QString &) override {}
    void setButtonsEnabled(bool) override {}
    QWidget *owner() override { return nullptr; }
};

TapeState &tape()
{
    static TapeState state;
    return state;
}

TapeHost &host()
{
    static NoWindows none;
    if (TapeHost *h = tape().host)
        return *h;
    return tape().windows ? *tape().windows : none;
}

const AnnounceEntry *entry(int index)
{
    const QList<AnnounceEntry> &list = tape().list;
    return index >= 1 && index <= list.size() ? &list.at(index - 1) : nullptr;
}

int soundForFlag(qint16 flag)
{
    return flag >= 1 && flag <= 3 ? 3 + flag : -1; // txtSelectSound(4) … (6)
}

// What 送り and 戻し would say from where the tape stands, made ahead by the engine.
void prepareAhead()
{
    SpeechEngine *engine = tape().engine.get();
    if (!engine)
        return;
    QStringList texts;
    for (const StepPlan &p :
         {PlanNext(tape().list, tape().index, host().alwaysSound()), PlanBack(tape().list, tape().index)})
        if (const AnnounceEntry *e = p.speak ? entry(p.index) : nullptr)
            texts << e->Text;
    engine->prepareAhead(texts);
}

void runStep(const StepPlan &plan)
{
    tape().index = plan.index;
    if (plan.soundIndex >= 0)
        mdlSndAPI::PlaySnd(host().soundFile(plan.soundIndex), plan.channel, host().soundSynchronous() ? -1 : 0, 0);
    if (plan.speak)
        SpeakAnnounce(plan.index);
    // Route setting loads the tape only with its route, but the tape can be loaded on its own:
    // without a route the display has no stop to move to.
    if (plan.displayStep >= 0 && host().routeLoaded())
        host().stepDisplay(plan.displayStep);
    prepareAhead();
}

} // namespace

void setWindowsHost(TapeHost *h)
{
    tape().windows = h;
}

void setHost(TapeHost *h)
{
    tape().host = h;
}

void setSpeechEngineFactory(SpeechEngineFactory factory)
{
    tape().factory = std::move(factory);
}

void PrepareSpeech()
{
    if (!tape().factory)
        JaSpeechEngine::prepare();
}

void InitSpeech()
{
    TapeState &t = tape();
    t.engine.reset();
    if (!host().isVista()) {
        t.engine = t.factory ? t.factory() : std::unique_ptr<SpeechEngine>(JaSpeechEngine::create());
    }
    t.speechUsable = t.engine != nullptr;
    host().setGroupCaption(t.speechUsable ? QStringLiteral("音合使用可") : QStringLiteral("音合使用不可"));
    host().setGroupEnabled(t.speechUsable);
}

void ReleaseSpeech()
{
    tape().engine.reset();
}

bool SpeechUsable()
{
    return tape().speechUsable;
}

SpeechEngine *Engine()
{
    return tape().engine.get();
}

void LoadAnnounce(const QString &folder, const QString &fareFileName)
{
    if (host().isVista())
        return;
    TapeState &t = tape();
    const QString base = host().fareFolder() + fareFileName;
    if (t.engine) {
        const QString readings = FileLookup::find(base + QStringLiteral("readings.json"));
        t.engine->setRouteReadings(
            readings.isEmpty() ? QList<ReadingOverride>{} : SpeechSettings::loadOverrides(readings), readings);
    }
    const QString names = FileLookup::find(base + QStringLiteral("names.json"));
    t.names = names.isEmpty() ? RouteNames() : RouteNames::load(names);
    const QString path = AnnounceFile::find(folder, fareFileName);
    const std::optional<AnnounceFile::ReadResult> read =
        path.isEmpty() ? std::nullopt : AnnounceFile::read(path); // a pipe or a device never blocks
    if (!read) {
        host().setGroupEnabled(false);
        return;
    }
    const AnnounceFile::ReadResult &r = *read;
    t.list = r.entries;
    t.index = r.index;
    if (!r.ok) {
        host().setGroupEnabled(false);
        return;
    }
    if (t.speechUsable) {
        host().setGroupEnabled(true);
        host().setButtonsEnabled(true);
    }
    t.index = 0;
    prepareAhead();
}

const RouteNames &Names()
{
    return tape().names;
}

namespace {

// A names file of another route (or of an earlier import) names no stop of this one.
const RouteNames *namesOfTheRoute()
{
    const RouteNames &names = tape().names;
    return !names.isEmpty() && names.matches(host().routeStopNames()) ? &names : nullptr;
}

} // namespace

QString EnglishNameFor(const QString &text)
{
    const RouteNames *names = namesOfTheRoute();
    return names ? names->englishFor(text) : QString();
}

QString EnglishName(int row)
{
    const RouteNames *names = namesOfTheRoute();
    return names ? names->english(row) : QString();
}

int AnnounceCount()
{
    return int(tape().list.size());
}

int AnnounceIndex()
{
    return tape().index;
}

const QList<AnnounceEntry> &AnnounceList()
{
    return tape().list;
}

qint16 StepFlag(int index)
{
    const AnnounceEntry *e = entry(index);
    return e ? e->StepFlag : 0;
}

qint16 SoundFlag(int index)
{
    const AnnounceEntry *e = entry(index);
    return e ? e->SoundFlag : 0;
}

StepPlan PlanNext(const QList<AnnounceEntry> &list, int index, bool alwaysSound)
{
    StepPlan p;
    p.channel = QStringLiteral("S3");
    const int count = int(list.size());
    p.index = index + 1;
    if (p.index > count) {
        p.index = count;
    } else {
        p.soundIndex = alwaysSound ? 3 : soundForFlag(list.at(p.index - 1).SoundFlag);
        p.speak = true;
    }
    if (p.index >= 1 && p.index <= count && list.at(p.index - 1).StepFlag == 1)
        p.displayStep = 1;
    return p;
}

StepPlan PlanBack(const QList<AnnounceEntry> &list, int index)
{
    StepPlan p;
    p.channel = QStringLiteral("S2");
    const int count = int(list.size());
    p.index = index - 1;
    if (p.index < 1) {
        p.index = 1;
    } else if (p.index <= count) {
        p.soundIndex = soundForFlag(list.at(p.index - 1).SoundFlag);
        p.speak = true;
    }
    if (p.index >= 1 && p.index <= count && list.at(p.index - 1).StepFlag == 1)
        p.displayStep = 0;
    return p;
}

void AnnounceNext()
{
    runStep(PlanNext(tape().list, tape().index, host().alwaysSound()));
}

void AnnounceBack()
{
    runStep(PlanBack(tape().list, tape().index));
}

void SpeakAnnounce(int index)
{
    SpeechEngine *engine = tape().engine.get();
    if (!engine)
        return;
    const AnnounceEntry *e = entry(index);
    const QString text = e ? e->Text : QString();
    engine->Stop();
    engine->SpeakAnnouncement(text, EnglishNameFor(text));
    if (engine->State() == SpeechEngine::SpeechFailed)
        engine->Stop();
}

void cmdTapeNext_Click()
{
    AnnounceNext();
}

void cmdTapeBack_Click()
{
    AnnounceBack();
}

void cmdTapeStop_Click()
{
    if (SpeechEngine *engine = tape().engine.get())
        engine->Stop();
}

void cmdTapeSet_Click()
{
    if (SpeechEngine *engine = tape().engine.get())
        engine->ShowSettingsDialog(host().owner(), QStringLiteral("音声の調節"));
}

} // namespace mdlM_Tape
