// SPDX-License-Identifier: MIT
#include "sound/JaReading.h"

#include <QDir>

#include <algorithm>

#include <mecab.h>

namespace {

// IPADIC features: 品詞,細分類1,細分類2,細分類3,活用型,活用形,原形,読み,発音
constexpr int kPronunciationField = 8;

QString pronunciation(const MeCab::Node *node)
{
    const QString surface = QString::fromUtf8(node->surface, int(node->length));
    const QStringList features = QString::fromUtf8(node->feature).split(u',');
    if (features.size() <= kPronunciationField)
        return surface; // unknown word
    const QString p = features.at(kPronunciationField);
    return p.isEmpty() || p == u"*" ? surface : p;
}

} // namespace

std::unique_ptr<JaReading> JaReading::create(const QString &dictionaryDir)
{
    if (!QDir(dictionaryDir).exists(QStringLiteral("sys.dic")))
        return nullptr;
    const QByteArray args = "-d " + QFile::encodeName(dictionaryDir);
    MeCab::Model *model = MeCab::createModel(args.constData());
    if (!model)
        return nullptr;
    MeCab::Tagger *tagger = model->createTagger();
    if (!tagger) {
        delete model;
        return nullptr;
    }
    return std::unique_ptr<JaReading>(new JaReading(model, tagger));
}

JaReading::JaReading(MeCab::Model *model, MeCab::Tagger *tagger) : m_model(model), m_tagger(tagger)
{
}

// The tagger refers to the model: it goes first.
JaReading::~JaReading()
{
    m_tagger.reset();
    m_model.reset();
}

QString JaReading::foldDigits(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= QChar(0xFF10) && c <= QChar(0xFF19)) {
            out += QChar(u'0' + (c.unicode() - 0xFF10));
        } else if (c == QChar(0x3000)) {
            out += u' ';
        } else if (c >= QChar(0xFF61) && c <= QChar(0xFF9F)) {
            // Half-width katakana, with their sound marks, as the full-width letters the voice reads.
            qsizetype end = i;
            while (end < text.size() && text.at(end) >= QChar(0xFF61) && text.at(end) <= QChar(0xFF9F))
                ++end;
            out += text.mid(i, end - i).normalized(QString::NormalizationForm_KC);
            i = end - 1;
        } else {
            out += c;
        }
    }
    return out;
}

QString JaReading::applyOverrides(const QString &text, const QList<ReadingOverride> &overrides)
{
    QList<ReadingOverride> sorted;
    for (const ReadingOverride &o : overrides) {
        if (!o.first.isEmpty())
            sorted << o;
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const ReadingOverride &a, const ReadingOverride &b) {
        return a.first.size() > b.first.size();
    });
    // One pass from left to right, so a reading put in is never rewritten by a shorter form.
    QString out;
    int i = 0;
    while (i < text.size()) {
        bool replaced = false;
        for (const ReadingOverride &o : std::as_const(sorted)) {
            if (QStringView(text).mid(i).startsWith(o.first)) {
                out += o.second;
                i += int(o.first.size());
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += text.at(i++);
    }
    return out;
}

QString JaReading::reading(const QString &text, const QList<ReadingOverride> &overrides) const
{
    const QByteArray input = foldDigits(applyOverrides(text, overrides)).toUtf8();
    std::unique_ptr<MeCab::Lattice> lattice(m_model->createLattice());
    lattice->set_sentence(input.constData());
    if (!m_tagger->parse(lattice.get()))
        return QString::fromUtf8(input);
    QString out;
    for (const MeCab::Node *node = lattice->bos_node(); node; node = node->next) {
        if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE)
            continue;
        // MeCab drops blanks between words; keep them as word breaks.
        if (node->rlength > node->length)
            out += u' ';
        out += pronunciation(node);
    }
    // A small ヶ that MeCab left in a name it does not know (梅ヶ枝) is read ガ.
    out.replace(QChar(0x30F6), QChar(0x30AC));
    return out.trimmed();
}
