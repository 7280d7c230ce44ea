// SPDX-License-Identifier: MIT
#include "sound/SpeechSettingsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/AppInfo.h"
#include "supportlib/MsgBox.h"

namespace {

// Makes a slider and, through shown, the label that follows its value. Both are returned unplaced;
// the constructor puts them side by side with row.
QSlider *slider(QWidget *parent, const char *name, int lo, int hi, int value, QLabel *&shown)
{
    auto *s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QLatin1String(name));
    // The range goes first: a new QSlider ends at 99, so a rate of 175 set before it would be cut
    // to 99 and stay there.
    s->setRange(lo, hi);
    s->setValue(value);
    shown = new QLabel(QString::number(value), parent);
    shown->setMinimumWidth(32);
    // The label is the context object, so the connection ends with it and the lambda cannot reach
    // a deleted label.
    QObject::connect(s, &QSlider::valueChanged, shown, [shown](int v) { shown->setNum(v); });
    return s;
}

// Puts a and b on one line as a single widget, which a form row can take as its field. The stretch
// gives spare width to a, while b keeps its own size.
QWidget *row(QWidget *parent, QWidget *a, QWidget *b)
{
    auto *w = new QWidget(parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(a, 1);
    l->addWidget(b);
    return w;
}

// Items of the overrides table hold no more than the settings file keeps.
class OverrideDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Limits what can be typed, by column: 0 is the written form, 1 the reading. Text set on an
    // item by code, as importOverrides does, does not pass through here.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The base class chooses the editor from the type of the cell's data; the cast leaves any
        // editor that is not a line edit, or none, as it is.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setMaxLength(index.column() == 0 ? SpeechSettings::kMaxWrittenLength
                                                   : SpeechSettings::kMaxReadingLength);
        return editor;
    }
};

} // namespace

// Returning an unknown name unchanged is also how the constructor tells voices with a caption from
// those without.
QString SpeechSettingsDialog::voiceCaption(const QString &voice)
{
    // Built at the first call and kept, so the captions stay in the language in force at that
    // moment.
    static const QList<QPair<QString, QString>> captions{
        {QStringLiteral("ja"), QObject::tr("標準")},      {QStringLiteral("ja+f2"), QObject::tr("女声 1")},
        {QStringLiteral("ja+f4"), QObject::tr("女声 2")}, {QStringLiteral("ja+m3"), QObject::tr("男声 1")},
        {QStringLiteral("ja+m7"), QObject::tr("男声 2")}, {QStringLiteral("ja+announcer"), QObject::tr("アナウンサー")},
    };
    for (const auto &[name, caption] : captions) {
        if (name == voice)
            return caption;
    }
    return voice;
}

// Builds and connects the controls first and fills them at the end through showSettings, the same
// way the button for the defaults does. The dialog saves nothing itself: the caller reads
// settings() when it wants the result.
SpeechSettingsDialog::SpeechSettingsDialog(QWidget *owner, const SpeechSettings &settings, const QStringList &voices,
                                           Preview preview)
    : QDialog(owner), m_preview(std::move(preview))
{
    setObjectName(QStringLiteral("SpeechSettingsDialog"));
    auto *layout = new QVBoxLayout(this);

    auto *voiceBox = new QGroupBox(tr("声"), this);
    auto *form = new QFormLayout(voiceBox);
    // The voice that speaks: the installed HTS voice, a voice file of the user's, or espeak-ng.
    m_voiceFile = new QComboBox(voiceBox);
    m_voiceFile->setObjectName(QStringLiteral("cboVoiceFile"));
    // The item's data carries the path and its text is only a caption; settings() and
    // chooseVoiceFile work with the data. Empty data stands for espeak-ng, as an empty
    // SpeechSettings::voiceFile does.
    m_voiceFile->addItem(tr("HTS 音声（標準）"), QString::fromLatin1(SpeechSettings::kInstalledHtsVoice));
    m_voiceFile->addItem(tr("espeak-ng"), QString());
    auto *pick = new QPushButton(tr("ファイル..."), voiceBox);
    pick->setObjectName(QStringLiteral("cmdVoiceFile"));
    form->addRow(tr("話す声"), row(voiceBox, m_voiceFile, pick));
    m_voiceProblem = new QLabel(voiceBox);
    m_voiceProblem->setObjectName(QStringLiteral("lblVoiceProblem"));
    m_voiceProblem->setWordWrap(true);
    m_voiceProblem->hide();
    form->addRow(m_voiceProblem);
    // Comes after m_voiceFile and m_voiceProblem are made, because the handlers connected there
    // use both.
    connectVoiceFile(pick);
    m_voice = new QComboBox(voiceBox);
    m_voice->setObjectName(QStringLiteral("cboVoice"));
    // Captioned voices first, in the order of their captions, then the rest as espeak-ng lists them.
    QStringList ordered;
    // Both passes keep the order of voices: en, ja+f2, ja becomes ja+f2, ja, en.
    for (const QString &v : voices) {
        if (voiceCaption(v) != v)
            ordered << v;
    }
    for (const QString &v : voices) {
        if (!ordered.contains(v))
            ordered << v;
    }
    for (const QString &v : std::as_const(ordered))
        m_voice->addItem(voiceCaption(v), v);
    form->addRow(tr("espeak-ng の声"), m_voice);
    QLabel *rateShown, *pitchShown, *volumeShown;
    m_rate = slider(voiceBox, "sldRate", SpeechSettings::kMinRate, SpeechSettings::kMaxRate, settings.rate, rateShown);
    m_pitch =
        slider(voiceBox, "sldPitch", SpeechSettings::kMinPitch, SpeechSettings::kMaxPitch, settings.pitch, pitchShown);
    m_volume = slider(voiceBox, "sldVolume", SpeechSettings::kMinVolume, SpeechSettings::kMaxVolume, settings.volume,
                      volumeShown);
    form->addRow(tr("速さ"), row(voiceBox, m_rate, rateShown));
    form->addRow(tr("高さ"), row(voiceBox, m_pitch, pitchShown));
    form->addRow(tr("音量"), row(voiceBox, m_volume, volumeShown));
    m_english = new QCheckBox(tr("停留所に英語名があれば、放送のあとに英語でも言う（The next stop is …）"), voiceBox);
    m_english->setObjectName(QStringLiteral("chkEnglish"));
    m_english->setToolTip(
        tr("英語名は系統設定した路線の <系統>names.json から取ります（ved4-hy3 from-gtfs が書きます）"));
    form->addRow(m_english);
    layout->addWidget(voiceBox);

    auto *readBox = new QGroupBox(tr("読み替え（表記をカタカナの読みで話します）"), this);
    auto *readLayout = new QVBoxLayout(readBox);
    m_overrides = new QTableWidget(0, 2, readBox);
    m_overrides->setObjectName(QStringLiteral("tblOverrides"));
    m_overrides->setHorizontalHeaderLabels({tr("表記"), tr("読み")});
    m_overrides->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_overrides->verticalHeader()->hide();
    m_overrides->setMinimumHeight(140);
    // A view does not take ownership of its delegate, so the table is made its parent to delete
    // it.
    m_overrides->setItemDelegate(new OverrideDelegate(m_overrides));
    readLayout->addWidget(m_overrides);
    m_routeReadings = new QLabel(readBox);
    m_routeReadings->setObjectName(QStringLiteral("lblRouteReadings"));
    m_routeReadings->setWordWrap(true);
    readLayout->addWidget(m_routeReadings);
    // Says that no route readings are in force until the caller reports some.
    setRouteReadings(QString(), 0);
    auto *add = new QPushButton(tr("追加"), readBox);
    add->setObjectName(QStringLiteral("cmdAddOverride"));
    auto *remove = new QPushButton(tr("削除"), readBox);
    remove->setObjectName(QStringLiteral("cmdRemoveOverride"));
    auto *import = new QPushButton(tr("読み込み..."), readBox);
    import->setObjectName(QStringLiteral("cmdImportOverrides"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(import);
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(remove);
    readLayout->addLayout(buttons);
    layout->addWidget(readBox);
    // The limit is tested before the row is made. The new row is opened for typing at once; if it
    // is left empty, settings() passes over it.
    connect(add, &QPushButton::clicked, this, [this] {
        if (m_overrides->rowCount() >= SpeechSettings::kMaxOverrides) {
            MsgBox::show(this, tr("読み替えは %1 件までです。").arg(SpeechSettings::kMaxOverrides), AppInfo::title(),
                         QMessageBox::Information);
            return;
        }
        addOverride(QString(), QString());
        m_overrides->setCurrentCell(m_overrides->rowCount() - 1, 0);
        m_overrides->editItem(m_overrides->item(m_overrides->rowCount() - 1, 0));
    });
    connect(import, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, tr("読み替えの読み込み"), QString(),
                                                          tr("読み替え (*.json);;すべてのファイル (*)"));
        // A cancelled chooser gives an empty path and no message. Zero means nothing was found in
        // the file; entries that only replaced a reading still count.
        if (!path.isEmpty() && importOverrides(path) == 0)
            MsgBox::show(this, tr("このファイルには読み替えがありません。"), AppInfo::title(),
                         QMessageBox::Information);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // Without a current cell the row is -1, and nothing is removed.
        const int r = m_overrides->currentRow();
        if (r >= 0)
            m_overrides->removeRow(r);
    });

    m_sample = new QLineEdit(tr("次は、市役所前です。お降りの方はお知らせください。"), this);
    m_sample->setObjectName(QStringLiteral("txtSample"));
    auto *play = new QPushButton(tr("試聴"), this);
    play->setObjectName(QStringLiteral("cmdPreview"));
    connect(play, &QPushButton::clicked, this, [this] {
        // An empty std::function would throw when called. The this-> is needed because the
        // constructor's parameter settings hides the method; the preview gets the controls as they
        // stand now, not the values the dialog opened with.
        if (m_preview)
            m_preview(this->settings(), m_sample->text());
    });
    layout->addWidget(row(this, m_sample, play));

    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton *defaults = box->addButton(tr("既定に戻す"), QDialogButtonBox::ResetRole);
    defaults->setObjectName(QStringLiteral("cmdDefaults"));
    // A button with ResetRole does not close the dialog. The defaults replace the whole overrides
    // table too, but only in the controls, so Cancel still leaves the caller's settings as they
    // were.
    connect(defaults, &QPushButton::clicked, this, [this] { showSettings(SpeechSettings{}); });
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    setMinimumWidth(440);
    // Has to stay after the last control is made, since it writes to nearly all of them.
    showSettings(settings);
}

void SpeechSettingsDialog::chooseVoiceFile(const QString &path)
{
    // Looks the file up by its full path, so choosing the same file again selects its item instead
    // of adding another.
    int at = m_voiceFile->findData(path);
    if (at < 0) {
        // Only the file name is shown; the tool tip added below tells apart files of the same name
        // in different folders.
        m_voiceFile->addItem(QFileInfo(path).fileName(), path);
        at = m_voiceFile->count() - 1;
        m_voiceFile->setItemData(at, path, Qt::ToolTipRole);
    }
    // The change signal, and with it the voice check, comes only if this is a different item from
    // the current one.
    m_voiceFile->setCurrentIndex(at);
}

void SpeechSettingsDialog::setVoiceProblem(const QString &problem)
{
    m_voiceProblem->setText(tr("この声は使えません（espeak-ng の声で話します）: %1").arg(problem));
    // An empty problem hides the label, so the sentence set above is not seen without a reason in
    // it.
    m_voiceProblem->setVisible(!problem.isEmpty());
}

namespace {

// Where the voice file chooser opens: where the chosen voice lies, else where the system keeps its
// voices (not the routes' folder the program runs in).
QString voiceFolder(const QString &chosen)
{
    // absolutePath gives the folder of a file, and for a folder the one above it. Here that is
    // /usr/share/hts-voice/nitech-jp-atr503-m001, and the last candidate in the loop is
    // /usr/share/hts-voice.
    const QString installed = QFileInfo(QString::fromLatin1(SpeechSettings::kInstalledHtsVoice)).absolutePath();
    // The installed voice's folder, or the one holding the voice packages' folders.
    for (const QString &at : {chosen.isEmpty() ? QString() : QFileInfo(chosen).absolutePath(), installed,
                              QFileInfo(installed).absolutePath()}) {
        // The first candidate that exists wins. The chosen path is empty for espeak-ng, and a
        // chosen file's folder may be gone, so both cases go on to the installed voice.
        if (!at.isEmpty() && QFileInfo(at).isDir())
            return at;
    }
    return QString();
}

} // namespace

// Choosing by button and choosing in the list meet in the combo box: the button only calls
// chooseVoiceFile, and the index change that follows runs the check.
void SpeechSettingsDialog::connectVoiceFile(QPushButton *pick)
{
    connect(pick, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getOpenFileName(this, tr("HTS 音声の選択"), voiceFolder(m_voiceFile->currentData().toString()),
                                         tr("HTS 音声 (*.htsvoice);;すべてのファイル (*)"));
        if (!path.isEmpty())
            chooseVoiceFile(path);
    });
    // Also runs when showSettings changes the voice file, so going back to the defaults renews or
    // clears the message.
    connect(m_voiceFile, &QComboBox::currentIndexChanged, this, [this] {
        if (m_voiceCheck) {
            const QString path = m_voiceFile->currentData().toString();
            // espeak-ng has no file to check, so choosing it clears an earlier problem.
            setVoiceProblem(path.isEmpty() ? QString() : m_voiceCheck(path));
        }
    });
}

// Does not look at the voice already chosen; the check first runs at the next change. Until then
// the label shows what setVoiceProblem was last given.
void SpeechSettingsDialog::setVoiceCheck(VoiceCheck check)
{
    m_voiceCheck = std::move(check);
}

// The inverse of settings(): each control written here is read there, so a new setting needs a
// line in both.
void SpeechSettingsDialog::showSettings(const SpeechSettings &settings)
{
    chooseVoiceFile(settings.voiceFile);
    int at = m_voice->findData(settings.voice);
    // A voice the engine did not list is added under its plain name. Without this the index would
    // be -1 and settings() would return an empty voice.
    if (at < 0) {
        m_voice->addItem(settings.voice, settings.voice);
        at = m_voice->count() - 1;
    }
    m_voice->setCurrentIndex(at);
    m_rate->setValue(settings.rate);
    m_pitch->setValue(settings.pitch);
    m_volume->setValue(settings.volume);
    m_english->setChecked(settings.english);
    // Clears the table first, so the rows shown are those of settings alone; importOverrides
    // merges instead.
    m_overrides->setRowCount(0);
    for (const ReadingOverride &o : settings.overrides)
        addOverride(o.first, o.second);
}

void SpeechSettingsDialog::setRouteReadings(const QString &source, int count)
{
    m_routeReadings->setText(
        source.isEmpty() || count == 0
            ? tr("この系統の読み替え: なし（上の一覧だけを使います）")
            : tr("この系統の読み替え: %1 の %2 件を、上の一覧より優先して使っています（次の系統設定まで）")
                  .arg(QFileInfo(source).fileName())
                  .arg(count));
}

// Merges by written form. With お降り listed and 方 not, a file holding both changes the reading of
// the first, adds a row for the second and returns 2.
int SpeechSettingsDialog::importOverrides(const QString &path)
{
    const QList<ReadingOverride> found = SpeechSettings::loadOverrides(path);
    int count = 0;
    for (const ReadingOverride &o : found) {
        ++count;
        bool replaced = false;
        // Rows added earlier in this import are searched too, so if the file repeats a written
        // form, its last reading stands. The text is trimmed as in settings(), so stray spaces do
        // not make a second row.
        for (int r = 0; r < m_overrides->rowCount(); ++r) {
            if (m_overrides->item(r, 0) && m_overrides->item(r, 0)->text().trimmed() == o.first) {
                m_overrides->item(r, 1)->setText(o.second);
                replaced = true;
                break;
            }
        }
        // The limit holds for new rows only: in a full table readings can still be replaced, while
        // a new form is left out though counted.
        if (!replaced && m_overrides->rowCount() < SpeechSettings::kMaxOverrides)
            addOverride(o.first, o.second);
    }
    return count;
}

// Makes both items even for empty text, because a fresh row has none: editItem needs one to open,
// and importOverrides writes to the item in column 1. The table owns them.
void SpeechSettingsDialog::addOverride(const QString &written, const QString &reading)
{
    const int r = m_overrides->rowCount();
    m_overrides->insertRow(r);
    m_overrides->setItem(r, 0, new QTableWidgetItem(written));
    m_overrides->setItem(r, 1, new QTableWidgetItem(reading));
}

SpeechSettings SpeechSettingsDialog::settings() const
{
    SpeechSettings s;
    s.voiceFile = m_voiceFile->currentData().toString();
    s.voice = m_voice->currentData().toString();
    s.rate = m_rate->value();
    s.pitch = m_pitch->value();
    s.volume = m_volume->value();
    s.english = m_english->isChecked();
    // A new SpeechSettings already holds the default overrides; without this they would precede
    // the table's rows, and ones the user removed would return.
    s.overrides.clear();
    for (int r = 0; r < m_overrides->rowCount(); ++r) {
        // A cell may have no item, which counts as empty, as does one with nothing but spaces.
        const QString written = m_overrides->item(r, 0) ? m_overrides->item(r, 0)->text().trimmed() : QString();
        const QString reading = m_overrides->item(r, 1) ? m_overrides->item(r, 1)->text().trimmed() : QString();
        // A row left half empty is not an override.
        if (!written.isEmpty() && !reading.isEmpty())
            s.overrides << ReadingOverride{written, reading};
    }
    return s;
}
