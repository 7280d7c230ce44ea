// SPDX-License-Identifier: MIT
#pragma once

// A speech engine that notes what it is asked into a log, and answers State() with a fixed state.
// What it is asked to make ahead goes to m_ahead.

#include <QStringList>

#include "sound/SpeechEngine.h"

class FakeEngine : public SpeechEngine
{
public:
    explicit FakeEngine(QStringList *log, qint32 state) : m_log(log), m_state(state) {}
    void Speak(const QString &text) override { *m_log << "speak " + text; }
    void SpeakAnnouncement(const QString &text, const QString &english) override
    {
        *m_log << "speak " + text + (english.isEmpty() ? QString() : " / " + english);
    }
    void Stop() override { *m_log << "stop"; }
    qint32 State() override
    {
        *m_log << "state";
        return m_state;
    }
    void ShowSettingsDialog(QWidget *, const QString &title) override { *m_log << "dialog " + title; }
    void prepareAhead(const QStringList &texts) override
    {
        if (m_ahead)
            *m_ahead = texts;
    }

    QStringList *m_ahead = nullptr; // where what it is asked to make ahead goes, when set

private:
    QStringList *m_log;
    qint32 m_state;
};
