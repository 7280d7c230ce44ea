// SPDX-License-Identifier: MIT
#include "sound/mdlM_Tape.h"

#include "base/FileLookup.h"
#include "sound/JaSpeechEngine.h"
#include "sound/mdlSndAPI.h"

namespace mdlM_Tape {

namespace {

// What every tape shares, set once at start-up: how its engine is made.
SpeechEngineFactory &engineFactory()
{
    // A function-local static is built on first use, so the setter can run before anything here
    // has asked for the factory. Until one is set it is empty.
    static SpeechEngineFactory factory;
    return factory;
}

int soundForFlag(qint16 flag)
{
    // A flag of 2 gives 5; a flag of 0 or 4 gives -1, which runStep takes as no sound.
    return flag >= 1 && flag <= 3 ? 3 + flag : -1; // txtSelectSound(4) … (6)
}

} // namespace

void setSpeechEngineFactory(SpeechEngineFactory factory)
{
    // An engine already made stays as it is; the new factory counts from the next InitSpeech on.
    engineFactory() = std::move(factory);
}

void PrepareSpeech()
{
    if (!engineFactory())
        JaSpeechEngine::prepare();
}

Tape::Tape(TapeHost &host) : m_host(host)
{
}

Tape::~Tape() = default;

const AnnounceEntry *Tape::entry(int index) const
{
    // Tape indexes start at 1 and the list at 0, so entry 1 is at(0). Index 0, the place before
    // the first entry, gives nullptr. The pointer leads into m_list and must not be kept across
    // LoadAnnounce.
    return index >= 1 && index <= m_list.size() ? &m_list.at(index - 1) : nullptr;
}

void Tape::runStep(const StepPlan &plan)
{
    // The index moves before anything plays, because prepareAhead at the end plans both neighbours
    // from it.
    m_index = plan.index;
    // The engine may make the speech while the sound before it plays (and holds the caller when
    // synchronous).
    if (const AnnounceEntry *e = m_engine && plan.speak ? entry(plan.index) : nullptr)
        m_engine->prepareAhead({e->Text});
    // With -1 the call returns after the sound has ended, so the speech below follows it; with 0
    // the two can overlap.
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

// What 送り and 戻し would say from where the tape stands, made ahead by the engine.
void Tape::prepareAhead()
{
    if (!m_engine)
        return;
    QStringList texts;
    // Both plans are only read, so m_index stays put. Standing at 3 of 5, entries 4 and 2 are
    // prepared; right after a load, at 0, only entry 1 is, since PlanBack then speaks nothing.
    for (const StepPlan &p : {PlanNext(m_list, m_index, host().alwaysSound()), PlanBack(m_list, m_index)})
        if (const AnnounceEntry *e = p.speak ? entry(p.index) : nullptr)
            texts << e->Text;
    m_engine->prepareAhead(texts);
}

void Tape::InitSpeech()
{
    m_engine.reset();
    if (!host().isVista()) {
        const SpeechEngineFactory &factory = engineFactory();
        m_engine = factory ? factory() : std::unique_ptr<SpeechEngine>(JaSpeechEngine::create());
    }
    // ReleaseSpeech leaves this flag alone, so code that calls the engine tests m_engine instead.
    m_speechUsable = m_engine != nullptr;
    host().setGroupCaption(m_speechUsable ? QStringLiteral("音合使用可") : QStringLiteral("音合使用不可"));
    host().setGroupEnabled(m_speechUsable);
}

void Tape::ReleaseSpeech()
{
    m_engine.reset();
}

void Tape::LoadAnnounce(const QString &folder, const QString &fareFileName)
{
    if (host().isVista())
        return;
    const QString base = host().fareFolder() + fareFileName;
    if (m_engine) {
        const QString readings = FileLookup::find(base + QStringLiteral("readings.json"));
        // An empty list is passed on purpose when there is no readings file: it replaces the
        // readings of the route before.
        m_engine->setRouteReadings(
            readings.isEmpty() ? QList<ReadingOverride>{} : SpeechSettings::loadOverrides(readings), readings);
    }
    const QString names = FileLookup::find(base + QStringLiteral("names.json"));
    m_names = names.isEmpty() ? RouteNames() : RouteNames::load(names);
    const QString path = AnnounceFile::find(folder, fareFileName);
    const std::optional<AnnounceFile::ReadResult> read =
        path.isEmpty() ? std::nullopt : AnnounceFile::read(path); // a pipe or a device never blocks
    // The list and index of the previous load stay here, though m_names has already been replaced.
    if (!read) {
        host().setGroupEnabled(false);
        return;
    }
    const AnnounceFile::ReadResult &r = *read;
    m_list = r.entries;
    m_index = r.index;
    if (!r.ok) {
        host().setGroupEnabled(false);
        return;
    }
    if (m_speechUsable) {
        host().setGroupEnabled(true);
        host().setButtonsEnabled(true);
    }
    // 0 stands before the first entry, so the first step forward lands on entry 1. It must be set
    // before prepareAhead, which plans from it.
    m_index = 0;
    prepareAhead();
}

// A names file of another route (or of an earlier import) names no stop of this one.
const RouteNames *Tape::namesOfTheRoute()
{
    // The stop names are asked of the host at each call, so the answer follows the route held at
    // that moment.
    return !m_names.isEmpty() && m_names.matches(host().routeStopNames()) ? &m_names : nullptr;
}

QString Tape::EnglishNameFor(const QString &text)
{
    const RouteNames *names = namesOfTheRoute();
    return names ? names->englishFor(text) : QString();
}

QString Tape::EnglishName(int row)
{
    const RouteNames *names = namesOfTheRoute();
    return names ? names->english(row) : QString();
}

qint16 Tape::StepFlag(int index) const
{
    const AnnounceEntry *e = entry(index);
    return e ? e->StepFlag : 0;
}

qint16 Tape::SoundFlag(int index) const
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
    // At the end the index stays: from 5 of 5 it would be 6 and goes back to 5, with no sound or
    // speech. An empty list gives 0.
    if (p.index > count) {
        p.index = count;
    } else {
        p.soundIndex = alwaysSound ? 3 : soundForFlag(list.at(p.index - 1).SoundFlag);
        p.speak = true;
    }
    // This also looks at the last entry when the index was held there, so its StepFlag still sets
    // displayStep.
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
    // From 1 the index would be 0 and is held at 1, silently. An empty list gives 1 as well, and
    // the range test below then keeps list.at from being reached.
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

void Tape::AnnounceNext()
{
    runStep(PlanNext(m_list, m_index, host().alwaysSound()));
}

void Tape::AnnounceBack()
{
    runStep(PlanBack(m_list, m_index));
}

void Tape::SpeakAnnounce(int index)
{
    if (!m_engine)
        return;
    const AnnounceEntry *e = entry(index);
    const QString text = e ? e->Text : QString();
    m_engine->Stop();
    m_engine->SpeakAnnouncement(text, EnglishNameFor(text));
    // A failure already known when SpeakAnnouncement returns ends in a second Stop, without a
    // message.
    if (m_engine->State() == SpeechEngine::SpeechFailed)
        m_engine->Stop();
}

void Tape::cmdTapeNext_Click()
{
    AnnounceNext();
}

void Tape::cmdTapeBack_Click()
{
    AnnounceBack();
}

void Tape::cmdTapeStop_Click()
{
    // m_index is untouched, so the next step goes on from the entry that was cut off.
    if (m_engine)
        m_engine->Stop();
}

void Tape::cmdTapeSet_Click()
{
    if (m_engine)
        m_engine->ShowSettingsDialog(host().owner(), QStringLiteral("音声の調節"));
}

} // namespace mdlM_Tape
