// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

#include "route/AnnounceFile.h"
#include "route/RouteNames.h"
#include "sound/SpeechEngine.h"

class QWidget;

// mdlM_Tape: the spoken announcement tape (放送) of a route. The control panel's group grpM_Tape
// holds its four buttons cmdTapeNext "送り", cmdTapeBack "戻し", cmdTapeStop "■", cmdTapeSet "調整";
// the tape is an object (mdlM_Tape::Tape) the control panel owns (frmCtl::tape()): frmCtl connects
// the buttons' clicks to its *_Click functions and calls InitSpeech at the end of its load,
// ReleaseSpeech at exit and LoadAnnounce at route setting. A test makes its own, on a host of its own.
namespace mdlM_Tape {

// What the tape needs of the windows, which sit above it: the options it reads, the display step
// and the group it enables. The control panel's tape has the panel's host (core/CtlTapeHost); a
// test gives its own tape a fake.
class TapeHost
{
public:
    virtual ~TapeHost() = default;
    virtual bool isVista() = 0;                     // GetOsInfo() says "Windows Vista"
    virtual QString soundFile(int index) = 0;       // frmOption txtSelectSound(index) text
    virtual bool alwaysSound() = 0;                 // frmOption Option2(2) selected
    virtual bool soundSynchronous() = 0;            // frmOption Option7(0) selected
    virtual bool routeLoaded() = 0;                 // the fare table holds a route (StopCount > 0)
    virtual void stepDisplay(int index) = 0;        // frmCtl Command2_Click(index): 0 back, 1 forward
    virtual void setGroupEnabled(bool enabled) = 0; // grpM_Tape
    virtual void setGroupCaption(const QString &caption) = 0;
    virtual void setButtonsEnabled(bool enabled) = 0; // its four buttons
    virtual QWidget *owner() = 0;                     // the control panel window
    // The fare data folder (frmOption Text2(0)), where a route's readings and names files lie.
    virtual QString fareFolder() { return QString(); }
    // The stop names of the route the fare table holds, row 1 first; empty when none is loaded.
    virtual QStringList routeStopNames() { return {}; }
};

// Installs the factory InitSpeech uses (an empty one = the real Japanese engine).
void setSpeechEngineFactory(SpeechEngineFactory factory);
// Begins the real engine's groundwork on another thread when no factory replaces it, for
// InitSpeech to find done (JaSpeechEngine::prepare).
void PrepareSpeech();

// The pure decision of one step, for tests: which sound plays on which channel, whether the entry
// is spoken and which way the display steps (-1 none, 0 back, 1 forward).
struct StepPlan
{
    int index = 0;       // AnnounceIndex after the step
    int soundIndex = -1; // txtSelectSound index, -1 for no sound
    QString channel;     // "S3" forward, "S2" back
    bool speak = false;
    int displayStep = -1;
};
StepPlan PlanNext(const QList<AnnounceEntry> &list, int index, bool alwaysSound);
StepPlan PlanBack(const QList<AnnounceEntry> &list, int index);

class Tape
{
public:
    // host: what the tape reads and drives, for as long as the tape lives.
    explicit Tape(TapeHost &host);
    ~Tape();
    Tape(const Tape &) = delete;
    Tape &operator=(const Tape &) = delete;

    // Creates the speech engine and sets SpeechUsable, the group caption ("音合使用可" /
    // "音合使用不可") and the group's enabling.
    void InitSpeech();
    // Releases the engine at exit, without stopping it first.
    void ReleaseSpeech();
    // True when the engine was created at start-up. The clear display re-enables grpM_Tape only then.
    bool SpeechUsable() const { return m_speechUsable; }
    // The engine, or nullptr.
    SpeechEngine *Engine() const { return m_engine.get(); }

    // Reads folder + fareFileName + "tp.csv" into the tape. Every failure disables grpM_Tape,
    // silently. The route's readings (fare folder + fareFileName + "readings.json") go to the
    // engine with it, and its names (fare folder + fareFileName + "names.json") are kept, both
    // replacing those of the route before.
    void LoadAnnounce(const QString &folder, const QString &fareFileName);

    // The names file of the route last set: its stops' English names. Empty when it had none or the
    // file was damaged; whether it belongs to the fare table is for its user to check (matches()).
    const RouteNames &Names() const { return m_names; }
    // The English name of the stop that the announcement text names, when the names file belongs
    // to the route the fare table holds; empty otherwise.
    QString EnglishNameFor(const QString &text);
    // The English name of the fare table's row (1-based) on the same terms; empty without one.
    QString EnglishName(int row);

    // The tape: entries 1 … AnnounceCount(); AnnounceIndex() is 1-based, 0 after a load.
    int AnnounceCount() const { return int(m_list.size()); }
    int AnnounceIndex() const { return m_index; }
    const QList<AnnounceEntry> &AnnounceList() const { return m_list; }
    // Flags of an entry; 0 for an index outside 1 … AnnounceCount().
    qint16 StepFlag(int index) const;
    qint16 SoundFlag(int index) const;

    // Forward / back one announcement: sound, speech, and the display step when the entry asks.
    void AnnounceNext();
    void AnnounceBack();
    // Stops whatever is spoken and speaks entry index, with the English name of its stop (which the
    // engine says after it when its settings ask for English).
    void SpeakAnnounce(int index);

    // The four buttons of grpM_Tape.
    void cmdTapeNext_Click(); // 送り
    void cmdTapeBack_Click(); // 戻し
    void cmdTapeStop_Click(); // ■: stop speaking
    void cmdTapeSet_Click();  // 調整: the engine's dialog "音声の調節", owned by the control panel

private:
    TapeHost &host() const { return m_host; }
    const AnnounceEntry *entry(int index) const;
    const RouteNames *namesOfTheRoute();
    void runStep(const StepPlan &plan);
    void prepareAhead();

    TapeHost &m_host;
    QList<AnnounceEntry> m_list;
    int m_index = 0;
    bool m_speechUsable = false;
    RouteNames m_names;
    std::unique_ptr<SpeechEngine> m_engine;
};

} // namespace mdlM_Tape
