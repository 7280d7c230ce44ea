// SPDX-License-Identifier: MIT
#include "sound/HtsVoice.h"

#include <QFile>
#include <QHash>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>

#include <HTS_engine.h>
#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/InputFile.h"
#include "sound/JaPhonemes.h"

namespace {

// The voice's consonants for the onsets of our mora table (JaPhonemes, in espeak-ng's mnemonics).
QString consonant(const QString &onset, const QString &mora)
{
    // An onset without an entry here, such as "k" or "m", passes through unchanged, and an empty
    // onset stays empty, which moraPhonemes() takes as a mora without a consonant.
    static const QHash<QString, QString> names{
        {QStringLiteral("s\\"), QStringLiteral("sh")},   {QStringLiteral("d_z\\"), QStringLiteral("j")},
        {QStringLiteral("t_s\\"), QStringLiteral("ch")}, {QStringLiteral("t_s"), QStringLiteral("ts")},
        {QStringLiteral("p\\"), QStringLiteral("f")},    {QStringLiteral("r`"), QStringLiteral("r")},
        {QStringLiteral("j"), QStringLiteral("y")},      {QStringLiteral("k_j"), QStringLiteral("ky")},
        {QStringLiteral("g_j"), QStringLiteral("gy")},   {QStringLiteral("n_j"), QStringLiteral("ny")},
        {QStringLiteral("b_j"), QStringLiteral("by")},   {QStringLiteral("p_j"), QStringLiteral("py")},
        {QStringLiteral("m_j"), QStringLiteral("my")},   {QStringLiteral("r`_j"), QStringLiteral("ry")},
        {QStringLiteral("p\\_j"), QStringLiteral("hy")}, {QStringLiteral("v_j"), QStringLiteral("by")},
        {QStringLiteral("t_j"), QStringLiteral("ty")},   {QStringLiteral("d_j"), QStringLiteral("dy")},
    };
    // The mora table gives ヒ and ヒャ the same onset "C", so the length of the kana decides: one
    // character gives "h", two give "hy".
    if (onset == u"C") // ヒ h i, ヒャ hy a
        return mora.size() > 1 ? QStringLiteral("hy") : QStringLiteral("h");
    return names.value(onset, onset);
}

// Takes the voice's own consonant names, as consonant() returns them, not the onsets of the mora
// table.
bool voiceless(const QString &c)
{
    static const QStringList set{QStringLiteral("k"),  QStringLiteral("ky"), QStringLiteral("s"),
                                 QStringLiteral("sh"), QStringLiteral("t"),  QStringLiteral("ch"),
                                 QStringLiteral("ts"), QStringLiteral("h"),  QStringLiteral("hy"),
                                 QStringLiteral("f"),  QStringLiteral("p"),  QStringLiteral("py")};
    return set.contains(c);
}

// One spoken mora: its vowel, with a consonant before it where it has one, or a lone "cl" or "N".
// devoice() and labels() rely on the vowel standing at index 1 behind a consonant.
struct Mora
{
    QStringList phonemes;
};

// One accent phrase. The accent counts morae from 1, and 0 means no accented mora; question is set
// on the phrase that stands just before a ？.
struct Phrase
{
    QList<Mora> morae;
    int accent = 0;
    bool question = false;
};

using Group = QList<Phrase>;

// Splits the reading at its pauses into breath groups. No returned group is empty and no phrase in
// one lacks morae, so labels() may call front() and back() on them unchecked.
QList<Group> groupsOf(const QList<ReadingPart> &parts)
{
    QList<Group> groups{Group{}};
    for (const ReadingPart &p : parts) {
        if (p.isPause()) {
            // A pause at the start, or one straight after another, finds the open group still
            // empty and changes nothing. Of several pauses in a row the first therefore decides
            // whether the phrase is a question.
            if (!groups.back().isEmpty()) {
                groups.back().back().question = p.kana == u"？";
                groups << Group{};
            }
            continue;
        }
        Phrase phrase;
        phrase.accent = p.accent;
        for (const QStringList &ph : HtsVoice::phrasePhonemes(p.kana))
            phrase.morae << Mora{ph};
        // A phrase whose kana gives no phonemes is dropped here, as it would otherwise be counted
        // in the labels without a phoneme of its own.
        if (!phrase.morae.isEmpty())
            groups.back() << phrase;
    }
    // A closing pause leaves an open group behind it, and a reading without any phonemes leaves
    // just the first one; the latter makes the result empty.
    if (groups.back().isEmpty())
        groups.removeLast();
    return groups;
}

// A high vowel between voiceless consonants, and the う of a closing す, is whispered (です。 d e s U),
// never on the accented mora nor twice in a row.
void devoice(Group &group)
{
    // The morae are laid out in one row so that the last mora of a phrase sees the first of the
    // next phrase. The pointers stay valid because the loop below changes phonemes but does not
    // resize the group.
    QList<std::pair<Phrase *, qsizetype>> all;
    for (Phrase &p : group)
        for (qsizetype m = 0; m < p.morae.size(); ++m)
            all << std::pair{&p, m};
    bool last = false;
    for (qsizetype i = 0; i < all.size(); ++i) {
        auto [phrase, m] = all.at(i);
        QStringList &ph = phrase->morae[m].phonemes;
        // Two phonemes mean a consonant and a vowel, so a bare イ or ウ, the "cl" of ッ and the "N"
        // of ン do not qualify.
        const bool high = ph.size() == 2 && (ph.at(1) == u"i" || ph.at(1) == u"u") && voiceless(ph.at(0));
        // The accent counts from 1 and m from 0; accent 0 matches no mora, so a flat phrase has
        // nothing protected here.
        const bool nucleus = phrase->accent == m + 1;
        bool before = false;
        if (i + 1 < all.size()) {
            const QStringList &next = all.at(i + 1).first->morae.at(all.at(i + 1).second).phonemes;
            before = next.size() == 2 && voiceless(next.at(0));
        } else {
            // At the end of the group no consonant follows, so the exact pair "s u" is asked for:
            // a closing ス qualifies, a closing シ or ク does not.
            before = ph == QStringList{QStringLiteral("s"), QStringLiteral("u")};
        }
        // The old value of last on the right side is the result for the mora before. In シクシク with
        // accent 0 the first シ is whispered, the ク after it is kept, the second シ is whispered and
        // the final ク is kept.
        last = high && before && !nucleus && !last;
        if (last)
            ph[1] = ph.at(1).toUpper();
    }
}

QString num(qsizetype n)
{
    return QString::number(n);
}

// Stands in a label field that has nothing to tell, such as the phrase before the first one.
const QString kXX = QStringLiteral("xx");

// The word classes of Open JTalk's labels: every accent phrase is taken as one noun (02).
const QString kNoun = QStringLiteral("02");

// The sanitizers reserve far more address space for themselves than a trial's bound: their builds
// go without it.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#if defined(__has_feature)
#if !__has_feature(address_sanitizer) && !__has_feature(thread_sanitizer)
#define VED4_TRIAL_MEMORY_LIMIT
#endif
#else
#define VED4_TRIAL_MEMORY_LIMIT
#endif
#endif

// The HTS engine ends the whole process on some damaged models (HTS_error calls exit) and has no
// limit on its work: a voice is first loaded, and speaks a word, in a child process of its own, so
// that only the child goes when the voice is bad. Empty when the trial went well, else why not.
QString trialRun(const QByteArray &file)
{
    constexpr int kTrialSeconds = 20;
    // Everything the child needs is made here: after fork() only this thread exists in it, and
    // another thread may have held a lock the child would wait on for good.
    QByteArray name = file;
    char *names[] = {name.data()};
    QList<QByteArray> lines;
    // One accented vowel gives three labels, silence, "a" and silence, which is enough to take the
    // engine through a whole synthesis.
    for (const QString &l : HtsVoice::labels({{QStringLiteral("ア"), 1}}))
        lines << l.toLatin1();
    std::vector<char *> pointers;
    for (QByteArray &l : lines)
        pointers.push_back(l.data());
#ifdef VED4_TRIAL_MEMORY_LIMIT
    // What the process already maps (libraries, dictionaries, threads' stacks and arenas) counts
    // against the child's limit too: the limit is that and a bounded share more.
    rlim_t mapped = 0;
    // The first field of statm is the total size in pages: 50000 pages of 4096 bytes make
    // 204800000 bytes. When it cannot be read, mapped stays 0 and the child runs without the
    // memory limit.
    if (QFile statm(QStringLiteral("/proc/self/statm")); statm.open(QIODevice::ReadOnly))
        mapped = rlim_t(statm.readLine().split(' ').value(0).toULongLong()) * rlim_t(sysconf(_SC_PAGESIZE));
#endif
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0)
        return QStringLiteral("cannot start the trial of the voice");
    if (child == 0) {
        // The child goes with the program, and holds none of its files: a copy of the settings
        // lock's descriptor would keep the lock after the program was killed.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers a parent that dies after the prctl() call. One that died between
        // fork() and that call shows as a changed parent id, which is why the id was taken before
        // the fork.
        if (getppid() != parent)
            _exit(5);
        // Descriptors 0 to 2 stay open. The engine opens the voice by its path, so closing the
        // inherited descriptors does not take the file from it.
        close_range(3, ~0U, 0);
        // A damaged voice can make the engine ask for any amount of memory: the child may have a
        // bounded share more (a real voice needs some tens of MB), not the machine's.
#ifdef VED4_TRIAL_MEMORY_LIMIT
        constexpr rlim_t kTrialBytes = rlim_t(1) << 30;
        if (mapped > 0) {
            // With 204800000 bytes mapped, the limit is that plus 1073741824, or 1278541824 bytes.
            // Without the mapped part a large parent could leave the child no room at all.
            const rlimit limit{mapped + kTrialBytes, mapped + kTrialBytes};
            setrlimit(RLIMIT_AS, &limit);
        }
#endif
        // Handlers run last registered first: the engine's exit() ends the child here, before any
        // handler of the parent's it inherited. A fault ends it plainly too: the parent's handlers
        // of faults (a crash reporter, a fuzzer's) are not for the trial's.
        std::atexit([] { _exit(4); });
        for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            std::signal(fault, SIG_DFL);
        HTS_Engine engine;
        HTS_Engine_initialize(&engine);
        // The exit code tells the parent how far the trial came: 0 it spoke, 2 the load was
        // refused, 3 the synthesis failed, 4 the engine called exit(), 5 the parent was already
        // gone.
        int status = 2;
        if (HTS_Engine_load(&engine, names, 1) == TRUE)
            status = HTS_Engine_synthesize_from_strings(&engine, pointers.data(), pointers.size()) == TRUE ? 0 : 3;
        // _exit() skips destructors and exit handlers, so the child does not run the cleanup of
        // objects it shares by copy with the parent, such as the temporary file that load() holds.
        _exit(status);
    }
    int status = 0;
    // 2000 polls with 10 ms of sleep after each give the child about 20 seconds. WNOHANG makes
    // waitpid() return 0 while the child still runs.
    for (int waited = 0; waited < kTrialSeconds * 100; ++waited) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                return QString();
            // Code 2 is a plain refusal by the loader. The other codes and a death by signal,
            // where WIFEXITED is false, are reported as a failure.
            return WIFEXITED(status) && WEXITSTATUS(status) == 2 ? QStringLiteral("the HTS engine refuses the voice")
                                                                 : QStringLiteral("the HTS engine fails on the voice");
        }
        // There is no child left to wait for, for example when the process ignores SIGCHLD and the
        // system has already reaped it. Its result is unknown, so the voice is not accepted.
        if (done < 0)
            return QStringLiteral("the trial of the voice was lost");
        usleep(10000);
    }
    kill(child, SIGKILL);
    // This wait blocks, but SIGKILL cannot be held off by the child; it collects the dead process
    // so that no zombie is left.
    waitpid(child, &status, 0);
    return QStringLiteral("the HTS engine takes more than %1 s over the voice").arg(kTrialSeconds);
}

} // namespace

// Wraps the library's struct so that the header can do with a forward declaration and its users
// need not include HTS_engine.h.
struct HtsVoice::Engine
{
    HTS_Engine hts;
};

// Defined here, like the destructor, because the unique_ptr member needs the complete Engine type.
HtsVoice::HtsVoice() = default;

QList<QStringList> HtsVoice::phrasePhonemes(const QString &kana)
{
    QList<QStringList> out;
    // Carries the last vowel from mora to mora for ー: コーヒー gives "k o", "o", "h i", "i". It starts
    // empty with each call, so a ー at the start of a phrase has nothing to lengthen and is
    // dropped.
    QString vowel;
    for (const QString &m : JaPhonemes::morae(kana)) {
        const QStringList ph = moraPhonemes(m, vowel);
        if (ph.isEmpty())
            continue;
        // ッ and ン leave the remembered vowel alone, so a ー after them still lengthens the vowel
        // before them.
        if (ph.back() != u"cl" && ph.back() != u"N")
            vowel = ph.back();
        out << ph;
    }
    return out;
}

QStringList HtsVoice::moraPhonemes(const QString &mora, const QString &vowelBefore)
{
    // ッ, ン and ー have table entries with an empty onset and vowel, so they must be answered before
    // the search below, which would return one empty phoneme for them.
    if (mora == u"ッ")
        return {QStringLiteral("cl")};
    if (mora == u"ン")
        return {QStringLiteral("N")};
    // A whispered vowel in capitals is lengthened as a voiced one: "U" gives "u".
    if (mora == u"ー")
        return vowelBefore.isEmpty() ? QStringList{} : QStringList{vowelBefore.toLower()};
    for (const JaPhonemes::Mora &m : JaPhonemes::table()) {
        if (QStringView(m.kana) != mora)
            continue;
        QStringList out;
        const QString c = consonant(QString::fromLatin1(m.onset), mora);
        if (!c.isEmpty())
            out << c;
        out << QString::fromLatin1(m.vowel);
        return out;
    }
    // Kana outside the table have no phonemes; phrasePhonemes() skips such a mora.
    return {};
}

QList<QList<ReadingPart>> HtsVoice::pieces(const QList<ReadingPart> &parts, int maxMorae)
{
    QList<QList<ReadingPart>> out{{}};
    qsizetype morae = 0;
    // Opens a new piece unless the current one is still empty, so that no blank piece arises, and
    // starts the count again.
    auto start = [&] {
        if (!out.back().isEmpty())
            out << QList<ReadingPart>{};
        morae = 0;
    };
    for (const ReadingPart &p : parts) {
        if (p.isPause()) {
            // Pauses cost no morae and stay with the piece before them, even when it is full, so a
            // ？ remains in the same piece as its phrase.
            out.back() << p;
            continue;
        }
        QStringList rest = JaPhonemes::morae(p.kana);
        // With a maximum of 240, phrases of 200, 30 and 50 morae give two pieces: 200 and 30 fit
        // together, and 50 more would make 280.
        if (morae + rest.size() > maxMorae)
            start();
        // A phrase longer than a piece goes in pieces of its own, without its accent.
        while (rest.size() > maxMorae) {
            out.back() << ReadingPart{rest.mid(0, maxMorae).join(QString()), 0};
            rest = rest.mid(maxMorae);
            start();
        }
        // An uncut phrase still has its full count of morae and keeps its accent. The tail of a
        // cut one gets 0, as the accent's position counted from the start of the whole phrase.
        out.back() << ReadingPart{rest.join(QString()), rest.size() == JaPhonemes::morae(p.kana).size() ? p.accent : 0};
        morae += rest.size();
    }
    if (out.back().isEmpty())
        out.removeLast();
    return out;
}

QStringList HtsVoice::labels(const QList<ReadingPart> &parts)
{
    QList<Group> groups = groupsOf(parts);
    if (groups.isEmpty())
        return {};
    // Whispering works within one group, so a vowel before a pause is judged as the end of speech.
    // It changes the case of vowels but no counts, so the totals below do not depend on it.
    for (Group &g : groups)
        devoice(g);

    // Counts for the utterance, each group and each phrase.
    qsizetype totalPhrases = 0, totalMorae = 0;
    QList<qsizetype> groupMorae;
    for (const Group &g : groups) {
        qsizetype m = 0;
        for (const Phrase &p : g)
            m += p.morae.size();
        groupMorae << m;
        totalPhrases += g.size();
        totalMorae += m;
    }
    // An accent beyond the end of the phrase is taken as one on its last mora, so that the label
    // fields do not point outside the phrase.
    auto accentOf = [](const Phrase &p) { return std::min<qsizetype>(p.accent, p.morae.size()); };
    const QString k = QStringLiteral("/K:%1+%2-%3").arg(num(groups.size()), num(totalPhrases), num(totalMorae));

    // Every phoneme with what its label tells; silences and pauses have no phrase.
    struct Slot
    {
        // The phoneme as the label spells it, capitals for a whispered vowel included.
        QString phoneme;
        // A phrase of -1 marks a silence or a pause. Its group is then the one before it, which is
        // -1 for the opening silence.
        qsizetype group = -1, phrase = -1, mora = -1; // phrase within the group, mora within the phrase
    };
    QList<Slot> slots{{QStringLiteral("sil")}};
    for (qsizetype g = 0; g < groups.size(); ++g) {
        if (g > 0)
            slots << Slot{QStringLiteral("pau"), g - 1}; // group: the one before the pause
        for (qsizetype p = 0; p < groups.at(g).size(); ++p)
            for (qsizetype m = 0; m < groups.at(g).at(p).morae.size(); ++m)
                for (const QString &ph : groups.at(g).at(p).morae.at(m).phonemes)
                    slots << Slot{ph, g, p, m};
    }
    slots << Slot{QStringLiteral("sil"), groups.size() - 1};

    auto phraseAt = [&](qsizetype g, qsizetype p) -> const Phrase * {
        if (g < 0 || g >= groups.size() || p < 0 || p >= groups.at(g).size())
            return nullptr;
        return &groups.at(g).at(p);
    };
    // The phrase before and after a phrase across groups, and whether a pause stands between.
    auto previous = [&](qsizetype g, qsizetype p) -> std::pair<const Phrase *, bool> {
        if (p > 0)
            return {phraseAt(g, p - 1), false};
        return {g > 0 ? &groups.at(g - 1).back() : nullptr, true};
    };
    auto following = [&](qsizetype g, qsizetype p) -> std::pair<const Phrase *, bool> {
        if (p + 1 < groups.at(g).size())
            return {phraseAt(g, p + 1), false};
        return {g + 1 < groups.size() ? &groups.at(g + 1).front() : nullptr, true};
    };
    // The flag is 1 when the two phrases touch and 0 when a pause stands between them; silences
    // and pauses pass "xx".
    auto e = [&](const Phrase *ph, const QString &flag) {
        return ph ? QStringLiteral("/E:%1_%2!%3_xx-%4")
                        .arg(num(ph->morae.size()), num(accentOf(*ph)), num(ph->question ? 1 : 0), flag)
                  : QStringLiteral("/E:xx_xx!xx_xx-xx");
    };
    auto gField = [&](const Phrase *ph, const QString &flag) {
        // In "%%3" the first percent sign has no digit after it, so arg() leaves it as the field's
        // own separator and replaces %3: three morae with accent 1 and flag 1 give
        // "/G:3_1%0_xx_1".
        return ph ? QStringLiteral("/G:%1_%2%%3_xx_%4")
                        .arg(num(ph->morae.size()), num(accentOf(*ph)), num(ph->question ? 1 : 0), flag)
                  : QStringLiteral("/G:xx_xx%xx_xx_xx");
    };
    auto groupSize = [&](qsizetype g, const char *name) {
        if (g < 0 || g >= groups.size())
            return QStringLiteral("/%1:xx_xx").arg(QLatin1String(name));
        return QStringLiteral("/%1:%2_%3").arg(QLatin1String(name), num(groups.at(g).size()), num(groupMorae.at(g)));
    };

    QStringList out;
    for (qsizetype i = 0; i < slots.size(); ++i) {
        auto at = [&](qsizetype j) { return j >= 0 && j < slots.size() ? slots.at(j).phoneme : kXX; };
        // The phoneme stands between two neighbours on either side, with "xx" past the ends. For ア
        // alone the three labels begin "xx^xx-sil+a=sil", "xx^sil-a+sil=xx" and "sil^a-sil+xx=xx".
        QString label = QStringLiteral("%1^%2-%3+%4=%5").arg(at(i - 2), at(i - 1), at(i), at(i + 1), at(i + 2));
        const Slot &s = slots.at(i);
        if (s.phrase < 0) {
            // A silence or a pause: the phrases and groups around it.
            const bool first = i == 0, lastSil = i == slots.size() - 1;
            // The opening silence has nothing before it and the closing one nothing after it; a
            // pause has the last phrase of its own group before it and the first phrase of the
            // next group after it.
            const Phrase *before = first ? nullptr : &groups.at(s.group).back();
            const Phrase *after = lastSil ? nullptr : &groups.at(first ? 0 : s.group + 1).front();
            label += QStringLiteral("/A:xx+xx+xx/B:%1-xx_xx/C:xx_xx+xx/D:%2+xx_xx")
                         .arg(before ? kNoun : kXX, after ? kNoun : kXX);
            label += e(before, kXX) + QStringLiteral("/F:xx_xx#xx_xx@xx_xx|xx_xx") + gField(after, kXX);
            label += groupSize(first ? -1 : s.group, "H") + QStringLiteral("/I:xx-xx@xx+xx&xx-xx|xx+xx") +
                     groupSize(lastSil ? -1 : (first ? 0 : s.group + 1), "J") + k;
            out << label;
            continue;
        }
        const Group &group = groups.at(s.group);
        const Phrase &phrase = group.at(s.phrase);
        const qsizetype count = phrase.morae.size(), index = s.mora + 1;
        // For the distance to the accent a flat phrase counts as accented on its last mora, while
        // the F field below keeps its 0. Three flat morae give -2, -1 and 0; with accent 1 they
        // give 0, 1 and 2.
        const qsizetype accent = accentOf(phrase) == 0 ? count : accentOf(phrase);
        label += QStringLiteral("/A:%1+%2+%3").arg(num(index - accent), num(index), num(count - index + 1));
        const auto [prev, prevPause] = previous(s.group, s.phrase);
        const auto [next, nextPause] = following(s.group, s.phrase);
        label += QStringLiteral("/B:%1-xx_xx/C:%2_xx+xx/D:%3+xx_xx").arg(prev ? kNoun : kXX, kNoun, next ? kNoun : kXX);
        label += e(prev, prevPause ? QStringLiteral("0") : QStringLiteral("1"));
        // Position of the phrase's first mora in its group, from 1. In a group of phrases with 3
        // and 4 morae the second phrase starts at 4, and its F field ends in "@2_1|4_4": positions
        // from the front and from the back.
        qsizetype moraInGroup = 1;
        for (qsizetype p = 0; p < s.phrase; ++p)
            moraInGroup += group.at(p).morae.size();
        label +=
            QStringLiteral("/F:%1_%2#%3_xx@%4_%5|%6_%7")
                .arg(num(count), num(accentOf(phrase)), num(phrase.question ? 1 : 0), num(s.phrase + 1),
                     num(group.size() - s.phrase), num(moraInGroup), num(groupMorae.at(s.group) - moraInGroup + 1));
        label += gField(next, nextPause ? QStringLiteral("0") : QStringLiteral("1"));
        label += groupSize(s.group - 1, "H");
        qsizetype phrasesBefore = 0, moraeBefore = 0;
        for (qsizetype g = 0; g < s.group; ++g) {
            phrasesBefore += groups.at(g).size();
            moraeBefore += groupMorae.at(g);
        }
        // Size of the group, then the positions of the group, its first phrase and its first mora,
        // from the front and from the back. After a group of 2 phrases and 7 morae, a last group
        // of 1 phrase and 3 morae gives "/I:1-3@2+1&3-1|8+3".
        label += QStringLiteral("/I:%1-%2@%3+%4&%5-%6|%7+%8")
                     .arg(num(group.size()), num(groupMorae.at(s.group)), num(s.group + 1),
                          num(groups.size() - s.group), num(phrasesBefore + 1), num(totalPhrases - phrasesBefore),
                          num(moraeBefore + 1), num(totalMorae - moraeBefore));
        label += groupSize(s.group + 1, "J") + k;
        out << label;
    }
    return out;
}

QString HtsVoice::check(const QByteArray &bytes)
{
    const qsizetype dataAt = bytes.indexOf("\n[DATA]\n");
    if (!bytes.startsWith("[GLOBAL]\n"))
        return QStringLiteral("it does not begin with an HTS voice header ([GLOBAL])");
    // dataAt is the line break before [DATA], so the limit holds for the header text alone, which
    // also bounds the work of splitting it below.
    if (dataAt < 0 || dataAt > kMaxHeaderBytes)
        return QStringLiteral("its header has no [DATA] section within %1 KiB").arg(kMaxHeaderBytes >> 10);
    // The marker with both its line breaks is 8 bytes long; positions in the header count from the
    // byte after it.
    const qint64 dataSize = bytes.size() - (dataAt + 8);
    QHash<QByteArray, QByteArray> global, position;
    QByteArray section;
    for (const QByteArray &raw : bytes.left(dataAt).split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            section = line;
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        // Refuses a line without a colon as well as one with an empty key. Lines of [STREAM] must
        // have this form too, though their values are not looked at.
        if (colon <= 0)
            return QStringLiteral("its header has a line that is no KEY:VALUE");
        if (section == "[GLOBAL]")
            global.insert(line.left(colon), line.mid(colon + 1));
        else if (section == "[POSITION]")
            position.insert(line.left(colon), line.mid(colon + 1));
        else if (section != "[STREAM]")
            return QStringLiteral("its header has an unknown section");
    }
    auto number = [&](const char *key, qint64 lo, qint64 hi) {
        bool ok = false;
        // A missing key gives an empty value, which fails to parse, so it is refused just like a
        // number out of range.
        const qint64 v = global.value(key).toLongLong(&ok);
        return ok && v >= lo && v <= hi;
    };
    if (global.value("HTS_VOICE_VERSION") != "1.0")
        return QStringLiteral("it is not of HTS voice version 1.0");
    if (global.value("FULLCONTEXT_FORMAT") != "HTS_TTS_JPN")
        return QStringLiteral("it is no Japanese voice (its labels are not HTS_TTS_JPN)");
    if (!number("SAMPLING_FREQUENCY", 8000, 96000) || !number("FRAME_PERIOD", 1, 4800) ||
        !number("NUM_STATES", 1, 20) || !number("NUM_STREAMS", 1, 10))
        return QStringLiteral("its sampling frequency, frame period, states or streams are out of range");
    for (const char *key : {"DURATION_PDF", "DURATION_TREE"}) {
        if (!position.contains(key))
            return QStringLiteral("its header lacks %1").arg(QLatin1String(key));
    }
    for (auto it = position.cbegin(); it != position.cend(); ++it) {
        for (const QByteArray &range : it.value().split(',')) {
            const QList<QByteArray> ends = range.split('-');
            bool okA = false, okB = false;
            const qint64 a = ends.value(0).toLongLong(&okA), b = ends.value(1).toLongLong(&okB);
            // Both ends belong to the range, so with 4000 bytes of data the last allowed end is
            // 3999. A negative start such as "-5-10" splits into three parts and fails on the
            // count.
            if (ends.size() != 2 || !okA || !okB || a < 0 || b < a || b >= dataSize)
                return QStringLiteral("its %1 lies outside its data").arg(QString::fromLatin1(it.key()));
        }
    }
    return QString();
}

std::unique_ptr<HtsVoice> HtsVoice::load(const QString &path, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return nullptr;
    };
    const InputFile::Result file = InputFile::read(path, kMaxFileBytes);
    if (!file.ok())
        return fail(InputFile::describe(file, kMaxFileBytes));
    if (const QString why = check(file.bytes); !why.isEmpty())
        return fail(QStringLiteral("not an HTS voice: ") + why);
    // The engine reads a path: it gets a private copy of the bytes just checked.
    QTemporaryFile copy;
    // flush() matters because the engine opens the file by name and would not see bytes still in
    // this object's buffer. The copy is deleted when load() returns.
    if (!copy.open() || copy.write(file.bytes) != file.bytes.size() || !copy.flush())
        return fail(QStringLiteral("cannot make a private copy of the voice"));
    QByteArray name = QFile::encodeName(copy.fileName());
    // The trial must come before the engine loads the voice in this process, where a call to
    // exit() would end the whole program.
    if (const QString why = trialRun(name); !why.isEmpty())
        return fail(why);
    // The constructor is private, which rules out make_unique here.
    std::unique_ptr<HtsVoice> voice(new HtsVoice);
    voice->m_engine = std::make_unique<Engine>();
    HTS_Engine_initialize(&voice->m_engine->hts);
    char *names[] = {name.data()};
    if (HTS_Engine_load(&voice->m_engine->hts, names, 1) != TRUE) {
        HTS_Engine_clear(&voice->m_engine->hts);
        // The destructor clears an engine that is still set, so dropping it here keeps it from
        // being cleared twice.
        voice->m_engine.reset();
        return fail(QStringLiteral("the HTS engine refuses the voice"));
    }
    voice->m_sampleRate = int(HTS_Engine_get_sampling_frequency(&voice->m_engine->hts));
    // The caller's path is kept, as the copy's name is of no use once the copy is gone.
    voice->m_path = path;
    return voice;
}

HtsVoice::~HtsVoice()
{
    if (m_engine)
        HTS_Engine_clear(&m_engine->hts);
}

QByteArray HtsVoice::synthesize(const QStringList &labels, double speed, double halfTones, double gain,
                                qsizetype maxSamples, bool *cut)
{
    // Set before the early returns, so that the caller reads a defined value on failure too.
    if (cut)
        *cut = false;
    if (labels.isEmpty())
        return {};
    // Calls on one voice share this engine and its settings, so two of them must not overlap.
    HTS_Engine *engine = &m_engine->hts;
    HTS_Engine_set_speed(engine, std::clamp(speed, 0.25, 4.0));
    HTS_Engine_add_half_tone(engine, std::clamp(halfTones, -24.0, 24.0));
    QList<QByteArray> lines;
    for (const QString &l : labels)
        lines << l.toLatin1();
    std::vector<char *> pointers;
    for (QByteArray &l : lines)
        pointers.push_back(l.data());
    if (HTS_Engine_synthesize_from_strings(engine, pointers.data(), pointers.size()) != TRUE) {
        // Drops what the failed attempt left in the engine, so that the voice can be used for the
        // next call.
        HTS_Engine_refresh(engine);
        return {};
    }
    const qsizetype total = qsizetype(HTS_Engine_get_nsamples(engine));
    const qsizetype n = std::min(total, maxSamples);
    if (cut)
        *cut = total > maxSamples;
    // Two bytes per sample; the buffer may start uninitialized because the loop fills all n
    // samples.
    QByteArray pcm(n * 2, Qt::Uninitialized);
    auto *out = reinterpret_cast<qint16 *>(pcm.data());
    for (qsizetype i = 0; i < n; ++i) {
        const double v = HTS_Engine_get_generated_speech(engine, size_t(i)) * gain;
        // Clamped after the gain, so a loud sample is cut off instead of wrapping round: 30000 at
        // gain 1.5 is 45000 and becomes 32767.
        out[i] = qint16(std::clamp(v, -32768.0, 32767.0));
    }
    // Must follow the loop, because the refresh discards the generated samples it reads.
    HTS_Engine_refresh(engine);
    return pcm;
}
